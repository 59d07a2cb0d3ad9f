// The guide that tells the user how to grant one privacy permission (camera,
// microphone, screen recording, accessibility): numbered steps with pictures
// in the user's language, a link to the settings pane and a restart link.
// Built, run modally and destroyed by the window that met the refusal.
// Main thread only.
#pragma once

#include "core/osserviceutils.h"
#include "framework/ovdialogbase.h"

#include <QString>

class MainWindowBase;
class QFrame;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

class Ui_DlgSetPermissions {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmTittle = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* lblTittleIcon = nullptr;
    QLabel* lblTittleTips = nullptr;
    QLabel* lblTittleIcon_R = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* page = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QFrame* frmSystem = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lblSysPic1 = nullptr;
    QFrame* frmIcon1 = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QLabel* lblIcon1 = nullptr;
    QFrame* frmSysText = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QLabel* lblText1 = nullptr;
    QLabel* lblText2 = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QFrame* frmIcon1_R = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QLabel* lblIcon1_R = nullptr;
    QLabel* lblSysPic1_R = nullptr;
    QFrame* frmSystem3 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* lblSysPic2 = nullptr;
    QFrame* frmIcon2 = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QLabel* lblIcon2 = nullptr;
    QFrame* frmAppText = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* lblText3 = nullptr;
    QLabel* lblText4 = nullptr;
    QLabel* lblUrlReStart = nullptr;
    QLabel* lblUrlOpenSet = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QFrame* frmIcon2_R = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QLabel* lblIcon2_R = nullptr;
    QLabel* lblSysPic2_R = nullptr;
    QSpacerItem* verticalSpacer_3 = nullptr;
    QWidget* page_2 = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QFrame* frmSystem2 = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* lblText5 = nullptr;
    QLabel* lblText6 = nullptr;
    QLabel* lblSysPic3 = nullptr;
    QSpacerItem* verticalSpacer_4 = nullptr;
    QFrame* frmFinish = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QToolButton* btnFinish = nullptr;
    QSpacerItem* horizontalSpacer_2 = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgSetPermissions : public OvDialogBase
{
    Q_OBJECT
    // Set by the skin's style sheet; only its folder counts: the guide
    // pictures lie there.
    Q_PROPERTY(QString tipImage READ tipImage WRITE setTipImage)

public:
    explicit DlgSetPermissions(QWidget* parent);
    ~DlgSetPermissions() override;

    // Only used to centre the dialog over it when it shows.
    void setMainWindow(MainWindowBase* mainWindow);

    // firstRequest: the system has not asked the user yet, so the guide shows
    // the system's own prompt (camera, microphone) or both steps.
    void setshowGuide(Privacy_Setting kind, bool firstRequest);

    // Mirrors the layout for right-to-left languages and loads the pictures
    // of the current language (English when it has none).
    void adjustLanuage();

    QString tipImage() const { return m_strTipImage; }
    void setTipImage(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setKindTexts();
    void restartApplication();

    Ui_DlgSetPermissions* ui;
    MainWindowBase* m_pMainWindow = nullptr;
    QString m_strTipImage;
    Privacy_Setting m_kind = Privacy_Camera;
};
