// The system-sound dialog: shows whether system sound can be recorded, and
// runs the install and uninstall scripts of the resources for it. Lives for
// one modal run on its caller's stack. Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class QWidget;

class Ui_AudioDriverManager {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QFrame* frmContent = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frmLeft = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QLabel* lblImage = nullptr;
    QSpacerItem* verticalSpacer = nullptr;
    QFrame* frmRight = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QStackedWidget* stackedWidget = nullptr;
    QWidget* pageWarning = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lbl2 = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* lbl4 = nullptr;
    QSpacerItem* verticalSpacer_2 = nullptr;
    QWidget* pageChecking = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QLabel* lbl5 = nullptr;
    QFrame* frm1 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* lbl7 = nullptr;
    QLabel* lblName = nullptr;
    QFrame* frm2 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QLabel* lbl6 = nullptr;
    QLabel* lblStatus = nullptr;
    QFrame* frmWarning = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QLabel* lblWarning = nullptr;
    QSpacerItem* verticalSpacer_3 = nullptr;
    QWidget* pageError = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QLabel* lbl8 = nullptr;
    QSpacerItem* verticalSpacer_4 = nullptr;
    QFrame* frmBottom = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QSpacerItem* horizontalSpacer = nullptr;
    QPushButton* btnInstall = nullptr;
    QLabel* lblUninstall = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class AudioDriverManager : public OvDialogBase
{
    Q_OBJECT

public:
    // The waits before the re-checks. After an install that reported success
    // the sound server gets time to come up and be seen; after an uninstall
    // the status settles before it is shown.
    static constexpr int kInstallRecheckMs = 8000;
    static constexpr int kUninstallRecheckMs = 1500;

    // mode 0: the install guide; any other value: the status page with "OK".
    AudioDriverManager(QWidget* parent, int mode);
    ~AudioDriverManager() override;

    // Shorter waits for tests; the defaults are the constants above.
    void setRecheckDelays(int afterInstallMs, int afterUninstallMs);

public slots:
    void checkStatus();
    void installAudioDriver();
    void uninstallAudioDriver();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recheckAfterInstall();
    // The error page, with the script's reason under the failure text when
    // it gave one, and the install button for another try.
    void showInstallFailed(const QString& reason);
    void fitHeightToTexts();

    Ui_AudioDriverManager* ui;
    QString m_strCommandDir;
    QTimer* m_pInstallTimer = nullptr;
    QTimer* m_pUninstallTimer = nullptr;
};
