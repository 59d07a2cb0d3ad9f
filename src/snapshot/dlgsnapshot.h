// The screenshot dialog: the tool bar (palette and actions) beside the engine's area
// selection. It starts the selection, hands palette choices to the selection's canvas and
// saves, copies or pins the picture; in custom-region mode it only writes the selected
// region for its owner. GUI thread only.
#pragma once

#include "framework/ovdialogbase.h"

#include <QImage>
#include <QRect>
#include <QString>

class FfColor;
class QFrame;
class QGridLayout;
class QToolButton;
class Snapshot;

class Ui_DlgSnapshot {
public:
    QFrame* ovDialogExClient = nullptr;
    QFrame* frmTransparentBg = nullptr;
    FfColor* frmEdit = nullptr;
    QFrame* frmAction = nullptr;
    QGridLayout* gridLayout = nullptr;
    QToolButton* btnSaveToDisc = nullptr;
    QToolButton* btnClose = nullptr;
    QToolButton* btnCopy = nullptr;
    QToolButton* btnFull = nullptr;
    QToolButton* btnPainToScreen = nullptr;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
};

class DlgSnapshot : public OvDialogBase
{
    Q_OBJECT

public:
    // One row of the screenshot format table.
    struct ImageFormat {
        QString suffix;
        int imageType;
        QString filter;
    };
    // The row of a stored screenshot format; PNG for a value outside the table.
    static ImageFormat imageFormat(int rpFormat);

    DlgSnapshot(QWidget* parent, bool customRegion);
    ~DlgSnapshot() override;

    // Starts a new area selection; an earlier one is released after the new one is kept.
    // Without a selection the dialog ends at once with finished(0).
    void createImageCapture();

    FfColor* palette() const;
    Ui_DlgSnapshot* form() const { return ui; }
    bool isCustomRegion() const { return m_customRegion; }

    // Called by Snapshot, the selection's callback.
    void onEngineClose();
    void onSelectionCompleted(const QRect& screenRect);
    void onBeginResize();
    void onEndResize();
    // Puts the bar under (or above) an inclusive screen rectangle, inside the display in use.
    void placeBar(const QRect& selection);

signals:
    void paintToScreen(QImage img);
    void pictureSave(QString filePath, QString fileFmt);
    void cusSnapshotSave(QString path, QRect rcSelect);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void onStartCanvas(int tool);
    void onStopCanvas();
    void onUndo();
    void onRedo();
    void onClear();
    void onBlurChanged(int value);
    void onSave();
    void onClose();
    void onCopy();
    void onFullScreen();
    void onPinToScreen();
    void saveCustomRegion(const QRect& screenRect);
    // Releases the selection and ends the dialog.
    void endDialog();

    Ui_DlgSnapshot* ui;
    Snapshot* m_snapshot;
    bool m_customRegion;
    bool m_drawingStarted = false;
    int m_tool = 0;
};
