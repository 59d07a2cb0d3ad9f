#include "widgets/progressdialog.h"

#include "core/utils.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QVBoxLayout* tightColumn(QWidget* on, const char* name)
{
    auto* layout = new QVBoxLayout(on);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
} // namespace

void Ui_ProgressDialog::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProgressDialog"));
    dialog->resize(418, 107);
    verticalLayout_2 = tightColumn(dialog, "verticalLayout_2");

    ovDialogExClient = new QFrame(dialog);
    ovDialogExClient->setObjectName(QStringLiteral("ovDialogExClient"));
    verticalLayout_4 = tightColumn(ovDialogExClient, "verticalLayout_4");

    frmContent = new QFrame(ovDialogExClient);
    frmContent->setObjectName(QStringLiteral("frmContent"));
    verticalLayout = tightColumn(frmContent, "verticalLayout");

    frmContentContainer = new QFrame(frmContent);
    frmContentContainer->setObjectName(QStringLiteral("frmContentContainer"));
    verticalLayout_3 = tightColumn(frmContentContainer, "verticalLayout_3");

    frame_gif = new QFrame(frmContentContainer);
    frame_gif->setObjectName(QStringLiteral("frame_gif"));
    frame_gif->setFrameShape(QFrame::NoFrame);
    frame_gif->setFrameShadow(QFrame::Plain);
    horizontalLayout_2 = new QHBoxLayout(frame_gif);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    label_gif = new QLabel(frame_gif);
    label_gif->setObjectName(QStringLiteral("label_gif"));
    horizontalLayout_2->addWidget(label_gif);
    horizontalSpacer_2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);
    verticalLayout_3->addWidget(frame_gif);
    verticalLayout->addWidget(frmContentContainer);

    frmInfo = new QFrame(frmContent);
    frmInfo->setObjectName(QStringLiteral("frmInfo"));
    frmInfo->setFrameShape(QFrame::NoFrame);
    frmInfo->setFrameShadow(QFrame::Plain);
    horizontalLayout = new QHBoxLayout(frmInfo);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    labelMessage = new QLabel(frmInfo);
    labelMessage->setObjectName(QStringLiteral("labelMessage"));
    labelMessage->setAlignment(Qt::AlignCenter);
    labelMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(labelMessage);
    verticalLayout->addWidget(frmInfo);

    verticalLayout_4->addWidget(frmContent);
    verticalLayout_2->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

void Ui_ProgressDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QString());
    label_gif->setText(QString());
    labelMessage->setText(QString());
}

ProgressDialog::ProgressDialog(QWidget* parent)
    : OvDialogBase(parent)
    , ui(new Ui_ProgressDialog)
{
    ui->setupUi(this);
    // The box ends when the caller's work ends, never by the user.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    postCreateDerivedDialog(false, false, nullptr);
    ensurePolished();
    // A picture that cannot be loaded only costs the animation: the message
    // and the passive window are still wanted.
    const QPixmap picture(m_moviePath);
    if (!m_moviePath.isEmpty() && !picture.isNull()) {
        m_movie.setFileName(m_moviePath);
        ui->label_gif->setMovie(&m_movie);
        ui->label_gif->setFixedSize(picture.deviceIndependentSize().toSize());
        ui->label_gif->setScaledContents(true);
        m_movie.start();
    }
    setLoadType(0);
    Utils::setTopWindowLevel(this, false);
}

ProgressDialog::~ProgressDialog()
{
    ui->label_gif->setMovie(nullptr);
    delete ui;
}

void ProgressDialog::setLoadType(int type)
{
    switch (type) {
    case 0:
        ui->labelMessage->setText(QCoreApplication::translate("ProgressDialog", "Loading pictures, please wait..."));
        break;
    case 1:
        ui->labelMessage->setText(
            QCoreApplication::translate("ProgressDialog", "Loading watermark management, please wait..."));
        break;
    case 2:
        ui->labelMessage->setText(
            QCoreApplication::translate("ProgressDialog", "Creating and saving watermark, please wait..."));
        break;
    default:
        break;
    }
}

QString ProgressDialog::messageText() const
{
    return ui->labelMessage->text();
}

void ProgressDialog::setMessageText(const QString& text)
{
    ui->labelMessage->setText(text);
}

void ProgressDialog::setMoviePath(const QString& path)
{
    if (m_moviePath != path)
        m_moviePath = path;
}
