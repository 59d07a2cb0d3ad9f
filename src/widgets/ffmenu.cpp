/*
 * Lays out a scrolling column above a row with one button and passes clicks on as two signals. A
 * button given to addButton() joins both the column and an exclusive group: the layout places it,
 * the group unchecks the previous choice and reports the click. Frames join the layout only, so
 * they take no part in the selection. The remove methods also delete the widget, which leaves the
 * caller's pointer dangling.
 */
#include "widgets/ffmenu.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

void Ui_FfMenu::setupUi(QFrame* menu)
{
    if (menu->objectName().isEmpty())
        menu->setObjectName(QStringLiteral("FfMenu"));
    menu->resize(126, 89);
    verticalLayout = new QVBoxLayout(menu);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    scrollArea = new QScrollArea(menu);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Makes the contents follow the size of the scroll area instead of keeping their own.
    scrollArea->setWidgetResizable(true);
    // Created without a parent; setWidget() below hands its ownership to the scroll area.
    wdgContents = new QWidget();
    wdgContents->setObjectName(QStringLiteral("wdgContents"));
    verticalLayout_3 = new QVBoxLayout(wdgContents);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, 0, 0);
    // A layout of its own for the added buttons, so that appending to it keeps them above the
    // spacer that follows.
    buttonLayout = new QVBoxLayout();
    buttonLayout->setObjectName(QStringLiteral("buttonLayout"));
    verticalLayout_3->addLayout(buttonLayout);
    // Takes the leftover height, so a short column stays at the top instead of spreading out.
    verticalSpacer = new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer);
    scrollArea->setWidget(wdgContents);
    verticalLayout->addWidget(scrollArea);

    frame = new QFrame(menu);
    frame->setObjectName(QStringLiteral("frame"));
    horizontalLayout = new QHBoxLayout(frame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    // This spacer and its twin after the button share the spare width equally, which centres the
    // button.
    horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    btnManager = new QToolButton(frame);
    btnManager->setObjectName(QStringLiteral("btnManager"));
    // Clicking or tabbing does not move the keyboard focus to this button.
    btnManager->setFocusPolicy(Qt::NoFocus);
    horizontalLayout->addWidget(btnManager);
    horizontalSpacer_2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer_2);
    verticalLayout->addWidget(frame);

    retranslateUi(menu);
}

void Ui_FfMenu::retranslateUi(QFrame* /*menu*/)
{
    btnManager->setText(QCoreApplication::translate("FfMenu", "Manage"));
}

FfMenu::FfMenu(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui_FfMenu)
    , m_group(new QButtonGroup(this))
{
    ui->setupUi(this);
    m_group->setExclusive(true);
    // This empty item holds index 0, so the first button or frame added sits at index 1 for code
    // that works on buttonLayout().
    ui->buttonLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum));
    connect(m_group, &QButtonGroup::buttonClicked, this, &FfMenu::buttonClicked);
    connect(ui->btnManager, &QToolButton::clicked, this, &FfMenu::manageClicked);
}

FfMenu::~FfMenu()
{
    // The widgets are children of this frame and are not freed by this.
    delete ui;
}

void FfMenu::addButton(QAbstractButton* button)
{
    // Adding to the layout also makes the button a child of the scrolled contents, so it is
    // destroyed with the menu unless removed earlier.
    ui->buttonLayout->addWidget(button);
    m_group->addButton(button);
}

void FfMenu::addButtons(const QList<QAbstractButton*>& buttons)
{
    for (QAbstractButton* button : buttons)
        addButton(button);
}

void FfMenu::removeButton(QAbstractButton* button)
{
    if (!button)
        return;
    ui->buttonLayout->removeWidget(button);
    m_group->removeButton(button);
    // Deletion is immediate, so this must not be called from a slot that the same button's signal
    // is still running.
    delete button;
}

void FfMenu::addFrame(QFrame* frame)
{
    ui->buttonLayout->addWidget(frame);
}

void FfMenu::removeFrame(QFrame* frame)
{
    if (!frame)
        return;
    ui->buttonLayout->removeWidget(frame);
    delete frame;
}

void FfMenu::clearButtonChecked()
{
    // An exclusive group refuses to uncheck its checked button.
    m_group->setExclusive(false);
    // With nothing checked this is skipped. setChecked() emits no click, so buttonClicked() stays
    // silent.
    if (QAbstractButton* checked = m_group->checkedButton())
        checked->setChecked(false);
    m_group->setExclusive(true);
}

void FfMenu::setManagerBtnVisable(bool visible)
{
    ui->btnManager->setVisible(visible);
}

void FfMenu::changeEvent(QEvent* e)
{
    // Refreshes the text of the "Manage" button only; added buttons and frames have to update
    // their own.
    if (e->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QFrame::changeEvent(e);
}
