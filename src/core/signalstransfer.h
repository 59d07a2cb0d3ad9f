// The application-wide relay of notifications between parts that do not know each
// other. The hub lives on the GUI thread. Signals may be emitted from any thread (the
// capture engine's callbacks emit on engine threads); receivers on the GUI thread get
// them through the connection each one chooses, noted beside each signal. instance()
// and release() are for the GUI thread; instance() is also safe on other threads.
#pragma once

#include "history/historyfileutils.h"

#include <QObject>
#include <QRect>
#include <QString>

class SignalsTransfer : public QObject
{
    Q_OBJECT

public:
    explicit SignalsTransfer(QObject* parent = nullptr);
    ~SignalsTransfer() override;

    // The process-wide hub, created on first use and owned by the GUI thread. After
    // release(), a call on the GUI thread builds a fresh hub without connections; a
    // call on any other thread (a late engine callback) gets a hub that nobody listens
    // to, so a stray emit reaches nobody and no live hub is made behind the GUI's back.
    static SignalsTransfer* instance();
    // Deletes the hub. Release it after the capture engine has stopped, so that no
    // engine thread still holds the pointer.
    static void release();

    // Stores the saved file in the history, then announces it with onAddHistoryFile,
    // so a receiver that reads the history again already finds the entry.
    void addHistoryFile(const QString& path, int type, const QString& resolution,
                        const QString& duration, const QString& size);
    // A saved picture's entry: type 0, "width*height", no duration, and the file's size
    // as the whole value and unit of Utils::getUtilOfSize ("35KB").
    void addPictureFile(const QString& path, const QSize& resolution);

signals:
    // Receivers and their connections (Q = queued, A = automatic):
    void toHideMainWindow();                  // main window, Q
    void RRBeginDrag();                       // control bar hides, Q
    void RREndDrag(QRect rect);               // main window moves the control bar, Q
    void toShowWindowAndRegion();             // main window, A
    void endSelectRegion(QRect rect);         // main window, Q
    void screenRectChanged(QRect rect);       // nobody
    void recordStop();                        // main window, A
    void recordErrorOccur(int error);         // control bar, Q
    void dealRecordStopUI();                  // main window, Q
    void cameraDeviceChange();                // main window, A
    void cameraErrorOccurred(bool ok);        // main window, A
    void cameraRecordError();                 // webcam recorder, Q
    void cameraRecordFinish(bool failed);     // webcam recorder, Q
    void audioRenderChange();                 // nobody
    void audioCaptureChange();                // nobody
    void displayChange();                     // main window, A
    void cameraDlgClose();                    // main window, A
    void hotKeyPressed(int id);               // main window, Q
    void hotKeyEnable(bool enable);           // main window, Q
    void canvasNumChange(int number);         // drawing palette, Q
    void showHistory();                       // bottom tool bar, A
    void dockIconClicked();                   // main window, A
    void onAddHistoryFile(const HistoryFileUtils::HistoryFile& file); // tool bar, history list
    void OnTrimCancel();                      // preview-and-trim dialog, Q
    void OnTrimOK(double begin, double end);  // preview-and-trim dialog, Q
    void OnExportCompleted(bool ok);          // preview-and-trim dialog, Q
    void OnStatueChanged(int status);         // preview-and-trim dialog, Q
    void uninstallAudioDeiver();              // main window, A
    void toSetVideoEnable(bool enable);       // main window, A
};
