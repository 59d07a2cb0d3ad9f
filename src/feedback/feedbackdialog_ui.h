// The widget tree of the feedback form, built in code.
#pragma once

// Keeps plain pointers to the form's widgets and layouts, null until setupUi has filled them.
// Nothing is owned here: the tree belongs to the dialog given to setupUi, so the pointers must not
// be deleted and dangle once that dialog is gone. Forward declarations are enough for them; code
// calling a member's methods includes that class's header itself.
class CustomCombox;
class CustomFeedbackLineEdit;
class CustomTextEdit;
class QCheckBox;
class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;
class QWidget;

class Ui_FeedBackDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmFeedbackBg = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QFrame* frmLeftBg = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QLabel* lblFeedbackPix = nullptr;
    QFrame* frmFeedbackContents = nullptr;
    QGridLayout* gridLayout = nullptr;
    QFrame* frmTopPadding_2 = nullptr;
    QLabel* lblTopFeedbackTip = nullptr;
    QWidget* wdg = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QLabel* lblFeedEmail = nullptr;
    QLabel* lblEmailError = nullptr;
    CustomFeedbackLineEdit* leFeedbackEmail = nullptr;
    // The red asterisk in the grid's second column, beside the email field.
    QLabel* label_5 = nullptr;
    QWidget* widget_3 = nullptr;
    QHBoxLayout* horizontalLayout_12 = nullptr;
    QLabel* lblFeedContents = nullptr;
    QLabel* lblContentError = nullptr;
    QFrame* frmContentBg = nullptr;
    QVBoxLayout* verticalLayout_17 = nullptr;
    CustomTextEdit* txtFeedbackContentsEdit = nullptr;
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QLabel* label = nullptr;
    QFrame* frmBottomSubmitBg = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QFrame* frmBottomSubmitBg1 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QFrame* frmAttachBg = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QFrame* frmAttachLog = nullptr;
    QHBoxLayout* horizontalLayout_19 = nullptr;
    QCheckBox* chkAttachLog = nullptr;
    QLabel* lblLog = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* lblAddAttach = nullptr;
    QFrame* frmAttachFiles = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    CustomCombox* cmbAttachs = nullptr;
    QPushButton* btnSubmit = nullptr;

    // Also sets the texts, so no separate retranslateUi call is needed afterwards.
    void setupUi(QDialog* dialog);
    // Valid only after setupUi; meant for repeating when the application's language changes.
    void retranslateUi(QDialog* dialog);
};
