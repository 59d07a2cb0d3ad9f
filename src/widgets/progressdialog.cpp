/*
 * Builds the wait box from nested frames and fills it: setupUi() creates the widget tree with
 * empty texts, then the ProgressDialog constructor starts the animation if there is one and sets
 * the first message. The caller changes the message later through setLoadType() or
 * setMessageText(), which write to the same label, so the last call wins. The dialog owns the
 * widgets; the Ui_ProgressDialog object only holds pointers to them.
 */
#include "widgets/progressdialog.h"

#include "core/utils.h"
#include "widgets/formparts.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

void Ui_ProgressDialog::setupUi(QDialog* dialog)
{
    using namespace FormParts;
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ProgressDialog"));
    dialog->resize(418, 107);
    verticalLayout_2 = layout<QVBoxLayout>(dialog, "verticalLayout_2", 0);

    ovDialogExClient = named<QFrame>(dialog, "ovDialogExClient");
    verticalLayout_4 = layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_4", 0);

    frmContent = named<QFrame>(ovDialogExClient, "frmContent");
    verticalLayout = layout<QVBoxLayout>(frmContent, "verticalLayout", 0);

    frmContentContainer = named<QFrame>(frmContent, "frmContentContainer");
    verticalLayout_3 = layout<QVBoxLayout>(frmContentContainer, "verticalLayout_3", 0);

    frame_gif = named<QFrame>(frmContentContainer, "frame_gif");
    frame_gif->setFrameShape(QFrame::NoFrame);
    frame_gif->setFrameShadow(QFrame::Plain);
    horizontalLayout_2 = layout<QHBoxLayout>(frame_gif, "horizontalLayout_2", 0);
    // Expanding spacers on both sides of the fixed-size picture take up the spare width equally,
    // which keeps it centred.
    horizontalSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    label_gif = named<QLabel>(frame_gif, "label_gif");
    horizontalLayout_2->addWidget(label_gif);
    horizontalSpacer_2 = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);
    verticalLayout_3->addWidget(frame_gif);
    verticalLayout->addWidget(frmContentContainer);

    frmInfo = named<QFrame>(frmContent, "frmInfo");
    frmInfo->setFrameShape(QFrame::NoFrame);
    frmInfo->setFrameShadow(QFrame::Plain);
    horizontalLayout = layout<QHBoxLayout>(frmInfo, "horizontalLayout", 0);
    labelMessage = named<QLabel>(frmInfo, "labelMessage");
    labelMessage->setAlignment(Qt::AlignCenter);
    labelMessage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout->addWidget(labelMessage);
    verticalLayout->addWidget(frmInfo);

    verticalLayout_4->addWidget(frmContent);
    verticalLayout_2->addWidget(ovDialogExClient);
    retranslateUi(dialog);
}

// Blanks the title, the picture label and the message. Called after the message is set, it erases
// it until setLoadType() or setMessageText() runs again.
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
    // Polishing applies the style sheet now, and a sheet can set moviePath through the Q_PROPERTY;
    // m_moviePath is therefore read only after this line.
    ensurePolished();
    // A picture that cannot be loaded only costs the animation: the message
    // and the passive window are still wanted.
    const QPixmap picture(m_moviePath);
    if (!m_moviePath.isEmpty() && !picture.isNull()) {
        m_movie.setFileName(m_moviePath);
        ui->label_gif->setMovie(&m_movie);
        // Sized in device-independent pixels: a 200x100 picture with a device pixel ratio of 2
        // gives a 100x50 label, and the scaled contents fit the frames into it.
        ui->label_gif->setFixedSize(picture.deviceIndependentSize().toSize());
        ui->label_gif->setScaledContents(true);
        m_movie.start();
    }
    setLoadType(0);
    Utils::setTopWindowLevel(this, false);
}

ProgressDialog::~ProgressDialog()
{
    // m_movie is a member and goes before the base class deletes the label, so the label lets go
    // of it first. Deleting ui frees the struct of pointers, not the widgets.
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
