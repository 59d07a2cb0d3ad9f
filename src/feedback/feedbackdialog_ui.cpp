/*
 * Builds the feedback form from the outside in: client frame, background frame, and in that, side
 * by side, a left column for the picture, a grid with the fields and a narrow spacer. From top to
 * bottom the grid holds padding, the thanks line, the email caption and field, the text caption
 * and editor, and a block with the log box, the attachments and Submit. Widgets get their parent
 * at construction, so Qt deletes the tree with the dialog. Texts follow in a separate pass once
 * the tree is complete, and that pass can be run again for another language.
 */
#include "feedback/feedbackdialog_ui.h"

#include "widgets/customcombox.h"
#include "widgets/customfeedbacklineedit.h"
#include "widgets/customtextedit.h"
#include "widgets/formparts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

// Meant to run once per dialog: each call creates a whole new tree, and a widget can carry only
// one top layout. The object names matter beyond debugging, since style sheets and findChild
// select by them; renaming one here silently breaks such a selector.
void Ui_FeedBackDialog::setupUi(QDialog* dialog)
{
    // A name the caller has already given the dialog is kept; the default applies only to an
    // unnamed one.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("FeedBackDialog"));
    // Only the starting size: the layouts below may force the dialog larger through their minimum
    // sizes.
    dialog->resize(447, 357);

    verticalLayout = FormParts::layout<QVBoxLayout>(dialog, "verticalLayout", 0);
    ovDialogExClient = FormParts::frame(dialog, "ovDialogExClient");
    verticalLayout_3 = FormParts::layout<QVBoxLayout>(ovDialogExClient, "verticalLayout_3", 0);
    frmFeedbackBg = FormParts::frame(ovDialogExClient, "frmFeedbackBg");
    horizontalLayout_2 = FormParts::layout<QHBoxLayout>(frmFeedbackBg, "horizontalLayout_2");

    // Left column: the picture above a spacer; this layout keeps its default margins.
    frmLeftBg = FormParts::frame(frmFeedbackBg, "frmLeftBg");
    verticalLayout_2 = new QVBoxLayout(frmLeftBg);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    lblFeedbackPix = FormParts::label(frmLeftBg, "lblFeedbackPix");
    verticalLayout_2->addWidget(lblFeedbackPix);
    // The layout takes ownership of the spacer. Its expanding height pushes the picture to the
    // top, while its width of 10 cannot shrink and so is the least this column's content can have.
    verticalLayout_2->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addWidget(frmLeftBg);

    frmFeedbackContents = FormParts::frame(frmFeedbackBg, "frmFeedbackContents");
    frmFeedbackContents->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Column 0 carries the fields. Column 1 is used in two rows only: row 3 for the mark beside
    // the email field and row 5 for the filler beside the editor.
    gridLayout = FormParts::layout<QGridLayout>(frmFeedbackContents, "gridLayout");
    gridLayout->setVerticalSpacing(12);

    frmTopPadding_2 = FormParts::frame(frmFeedbackContents, "frmTopPadding_2");
    frmTopPadding_2->setMinimumHeight(10);
    gridLayout->addWidget(frmTopPadding_2, 0, 0);

    lblTopFeedbackTip = FormParts::label(frmFeedbackContents, "lblTopFeedbackTip");
    gridLayout->addWidget(lblTopFeedbackTip, 1, 0);

    wdg = new QWidget(frmFeedbackContents);
    wdg->setObjectName(QStringLiteral("wdg"));
    horizontalLayout_10 = FormParts::layout<QHBoxLayout>(wdg, "horizontalLayout_10");
    lblFeedEmail = FormParts::label(wdg, "lblFeedEmail");
    horizontalLayout_10->addWidget(lblFeedEmail);
    lblEmailError = FormParts::label(wdg, "lblEmailError");
    // The error label starts empty but takes the width its caption leaves, so an error appearing
    // later shows beside the caption without moving it. The contents row below works the same way.
    lblEmailError->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_10->addWidget(lblEmailError);
    gridLayout->addWidget(wdg, 2, 0);

    // Qt's default Tab order follows the order of construction, and no setTabOrder call changes it
    // here. Creating the email field, editor, log box, attachment link, list and Submit in another
    // order would also change how the keyboard walks the form.
    leFeedbackEmail = new CustomFeedbackLineEdit(frmFeedbackContents);
    leFeedbackEmail->setObjectName(QStringLiteral("leFeedbackEmail"));
    gridLayout->addWidget(leFeedbackEmail, 3, 0);
    label_5 = FormParts::label(frmFeedbackContents, "label_5");
    label_5->setTextFormat(Qt::RichText);
    gridLayout->addWidget(label_5, 3, 1);

    widget_3 = new QWidget(frmFeedbackContents);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    horizontalLayout_12 = FormParts::layout<QHBoxLayout>(widget_3, "horizontalLayout_12");
    lblFeedContents = FormParts::label(widget_3, "lblFeedContents");
    horizontalLayout_12->addWidget(lblFeedContents);
    lblContentError = FormParts::label(widget_3, "lblContentError");
    lblContentError->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_12->addWidget(lblContentError);
    gridLayout->addWidget(widget_3, 4, 0);

    frmContentBg = FormParts::frame(frmFeedbackContents, "frmContentBg");
    verticalLayout_17 = FormParts::layout<QVBoxLayout>(frmContentBg, "verticalLayout_17", 0);
    txtFeedbackContentsEdit = new CustomTextEdit(frmContentBg);
    txtFeedbackContentsEdit->setObjectName(QStringLiteral("txtFeedbackContentsEdit"));
    txtFeedbackContentsEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    verticalLayout_17->addWidget(txtFeedbackContentsEdit);
    gridLayout->addWidget(frmContentBg, 5, 0);

    widget = new QWidget(frmFeedbackContents);
    widget->setObjectName(QStringLiteral("widget"));
    verticalLayout_12 = FormParts::layout<QVBoxLayout>(widget, "verticalLayout_12", 0);
    label = FormParts::label(widget, "label");
    verticalLayout_12->addWidget(label);
    // Keeps the label at the top of the cell, level with the upper edge of the editor in the same
    // row.
    verticalLayout_12->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    gridLayout->addWidget(widget, 5, 1);

    // Row 6 stays empty; row 7 takes the spare height.
    frmBottomSubmitBg = FormParts::frame(frmFeedbackContents, "frmBottomSubmitBg");
    frmBottomSubmitBg->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    verticalLayout_9 = FormParts::layout<QVBoxLayout>(frmBottomSubmitBg, "verticalLayout_9", 0);
    frmBottomSubmitBg1 = FormParts::frame(frmBottomSubmitBg, "frmBottomSubmitBg1");
    frmBottomSubmitBg1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    frmBottomSubmitBg1->setMinimumHeight(40);
    horizontalLayout_3 = FormParts::layout<QHBoxLayout>(frmBottomSubmitBg1, "horizontalLayout_3");

    frmAttachBg = FormParts::frame(frmBottomSubmitBg1, "frmAttachBg");
    verticalLayout_4 = FormParts::layout<QVBoxLayout>(frmAttachBg, "verticalLayout_4");
    frmAttachLog = FormParts::frame(frmAttachBg, "frmAttachLog");
    horizontalLayout_19 = FormParts::layout<QHBoxLayout>(frmAttachLog, "horizontalLayout_19", 30);
    chkAttachLog = new QCheckBox(frmAttachLog);
    chkAttachLog->setObjectName(QStringLiteral("chkAttachLog"));
    chkAttachLog->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    horizontalLayout_19->addWidget(chkAttachLog);
    lblLog = FormParts::label(frmAttachLog, "lblLog");
    lblLog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_19->addWidget(lblLog);
    verticalLayout_4->addWidget(frmAttachLog);

    // This row keeps the default margins.
    horizontalLayout_6 = new QHBoxLayout();
    horizontalLayout_6->setObjectName(QStringLiteral("horizontalLayout_6"));
    horizontalLayout_6->setSpacing(40);
    // The row has no parent widget yet, so its widgets name frmAttachBg themselves; addLayout
    // below then hands the row to verticalLayout_4, which owns it from there.
    lblAddAttach = FormParts::label(frmAttachBg, "lblAddAttach");
    lblAddAttach->setTextFormat(Qt::RichText);
    // The keyboard flag also makes the label focusable, so its link can be reached with Tab and
    // not only by mouse.
    lblAddAttach->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    horizontalLayout_6->addWidget(lblAddAttach);
    frmAttachFiles = FormParts::frame(frmAttachBg, "frmAttachFiles");
    frmAttachFiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    horizontalLayout_5 = FormParts::layout<QHBoxLayout>(frmAttachFiles, "horizontalLayout_5");
    cmbAttachs = new CustomCombox(frmAttachFiles);
    cmbAttachs->setObjectName(QStringLiteral("cmbAttachs"));
    // The list's preferred width follows its entries as they change; the spacer after it absorbs
    // the rest and keeps the list at the left.
    cmbAttachs->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    horizontalLayout_5->addWidget(cmbAttachs);
    horizontalLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_6->addWidget(frmAttachFiles);
    verticalLayout_4->addLayout(horizontalLayout_6);
    horizontalLayout_3->addWidget(frmAttachBg);

    btnSubmit = new QPushButton(frmBottomSubmitBg1);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    horizontalLayout_3->addWidget(btnSubmit);
    verticalLayout_9->addWidget(frmBottomSubmitBg1);
    verticalLayout_9->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    gridLayout->addWidget(frmBottomSubmitBg, 7, 0);
    gridLayout->setRowStretch(7, 1);

    horizontalLayout_2->addWidget(frmFeedbackContents);
    // A right margin of fixed width 13. The Minimum policy makes 323 a lower bound on height, so
    // this spacer also keeps the whole row from becoming lower than that.
    horizontalLayout_2->addItem(new QSpacerItem(13, 323, QSizePolicy::Fixed, QSizePolicy::Minimum));
    verticalLayout_3->addWidget(frmFeedbackBg);
    verticalLayout->addWidget(ovDialogExClient);

    // Has to stay last, because it uses widgets from all parts of the tree without a null check.
    retranslateUi(dialog);
}

// The context "FeedBackDialog" must match the one in the translation files, or the English source
// text is shown. The picture label, lblLog and lblAddAttach are not touched here, so a repeated
// call leaves their contents as they were.
void Ui_FeedBackDialog::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("FeedBackDialog", "Feedback"));
    lblTopFeedbackTip->setText(QCoreApplication::translate("FeedBackDialog", "<b>Thanks for your feedback.</b>"));
    lblFeedEmail->setText(QCoreApplication::translate("FeedBackDialog", "Email:"));
    // A repeated call also clears an error on display, here and in lblContentError.
    lblEmailError->setText(QString());
    label_5->setText(QStringLiteral("<span style=\" color:#ff0000;\">*</span>"));
    lblFeedContents->setText(QCoreApplication::translate("FeedBackDialog", "Contents:"));
    lblContentError->setText(QString());
    label->setText(QString());
    chkAttachLog->setText(QCoreApplication::translate("FeedBackDialog", "Attach the log file"));
    // Puts the normal caption back, even if the button was showing another one at the time.
    btnSubmit->setText(QCoreApplication::translate("FeedBackDialog", "Submit"));
}
