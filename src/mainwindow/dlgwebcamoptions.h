// The webcam's options: a live picture with a "Take photo" button, the camera list,
// the resolution list and the corner the webcam overlay takes, with OK and Cancel.
// Nothing opens it yet; it is ready to be offered as the webcam's options. The chosen
// camera shows in its picture while it is open; OK keeps the overlay's corner under
// "CameraDefaultPos" (the webcam window's point stays alone under "CameraPos").
// Main thread only.
#pragma once

#include "framework/ovdialogbase.h"

class NsImageViewWidget;
class QComboBox;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class Ui_DlgWebcamOptions {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QFrame* ovDialogExClient = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    NsImageViewWidget* frmWebcamView = nullptr;
    QFrame* frame = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QPushButton* btnTakePhoto = nullptr;
    QFrame* frmContents = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* label = nullptr;
    QComboBox* cmbWebcam = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cmbResolution = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* cmbPos = nullptr;
    QFrame* frmButtonGroup = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgWebcamOptions : public OvDialogBase
{
    Q_OBJECT

public:
    explicit DlgWebcamOptions(QWidget* parent = nullptr);
    ~DlgWebcamOptions() override;

    // "Take photo": a still of the camera into the screenshot folder, with its history
    // entry and the fly-away animation.
    void onSnapshot();
    // The corner and camera lists from what is stored.
    void initCamera();

    Ui_DlgWebcamOptions* form() const { return ui; }

public slots:
    // Stores the corner (and the camera chosen), then closes accepted.
    void accept() override;
    void reject() override;
    // Closes the open camera and shows the chosen one in the picture.
    void onChangeDevice();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The stored corner: "CameraDefaultPos" when present, else the settings model's.
    static int storedPosition();
    // The dialog ends: the camera it showed is closed.
    void releaseCamera();

    Ui_DlgWebcamOptions* ui;
};
