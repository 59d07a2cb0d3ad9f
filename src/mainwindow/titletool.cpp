#include "mainwindow/titletool.h"

#include <QHBoxLayout>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_TitleTool::setupUi(QFrame* frame)
{
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("TitleTool"));
    frame->resize(522, 28);
    verticalLayout = new QVBoxLayout(frame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    // Two expanding spacers keep the button row centred vertically.
    verticalSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);

    auto makeButton = [frame, this](const char* name) {
        auto* button = new QToolButton(frame);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::NoFocus);
        horizontalLayout->addWidget(button);
        return button;
    };
    btnFeedback = makeButton("btnFeedback");
    btnMiniBar = makeButton("btnMiniBar");
    btnTopHint = makeButton("btnTopHint");
    btnTopHint->setCheckable(true);
    verticalLayout->addLayout(horizontalLayout);

    verticalSpacer_2 = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer_2);

    retranslateUi(frame);
    QMetaObject::connectSlotsByName(frame);
}

void Ui_TitleTool::retranslateUi(QFrame* /*frame*/)
{
    // Pictures come from the skin and tool tips from the top-level window.
}

TitleTool::TitleTool(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_TitleTool)
{
    ui->setupUi(this);
    // The skin's rules must be in place before the strip goes into the title row.
    ensurePolished();
}

TitleTool::~TitleTool()
{
    delete ui;
}
