// The five hotkey rows. Whichever frame exists holds the live global hotkeys:
// constructing it binds its five fields to the five hotkey ids, destroying it
// unbinds them. It writes the default combinations into hotkeys never stored,
// translates the fields' texts and picks their title colour from the skin.
// Main thread only.
#pragma once

#include <QFrame>

class NsViewWidget;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class testMASShotcutPriv;

class Ui_FrameMASShotcut
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* lblStop = nullptr;
    NsViewWidget* viewStop = nullptr;
    QLabel* lblPause = nullptr;
    NsViewWidget* viewPause = nullptr;
    QLabel* lblSnapshot = nullptr;
    NsViewWidget* viewSnapshot = nullptr;
    QLabel* lblWebCam = nullptr;
    NsViewWidget* viewWebCam = nullptr;
    QLabel* lblFloat = nullptr;
    NsViewWidget* viewFloat = nullptr;

    void setupUi(QFrame* frame);
    void retranslateUi(QFrame* frame);
};

class FrameMASShotcut : public QFrame
{
    Q_OBJECT

public:
    explicit FrameMASShotcut(QWidget* parent = nullptr);
    ~FrameMASShotcut() override;

    // Control+Command with S, R, C, W and K; without force only into hotkeys
    // that were never stored.
    void setDefaulKeyCode(bool force);
    void setCellDisenabled();
    // Hides the webcam row.
    void setPreviousRecord();
    void updateMASLanuage();
    void updateFontColor();

    Ui_FrameMASShotcut* form() const { return ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QList<NsViewWidget*> viewsInBindingOrder() const;

    Ui_FrameMASShotcut* ui;
    testMASShotcutPriv* m_priv;
};
