#include "mainwindow/stoproad.h"

#include "core/signalstransfer.h"
#include "history/dlgvideoclip.h"
#include "mainwindow/mainwindowbase.h"
#include "mainwindow/systemstatusbar.h"

#include <QPointer>

namespace StopRoad {

int previewThenHistory(const QString& path, MainWindowBase* window, bool isVideo, bool autoSave,
                       bool historyAfterSave, QObject* owner, const std::function<void()>& endRoad)
{
    QPointer<QObject> alive(owner);
    SystemStatusBar::instance()->setSysBarState(SysBarState_Preview);
    // Its parent is the top-level window, which may go while it runs.
    QPointer<DlgVideoClip> preview = new DlgVideoClip(path, window, window, isVideo, autoSave);
    preview->show();
    const int result = preview->exec();
    // Destroyed now, not later: a deferred deletion waits behind the history window's
    // loop, and the preview flag its end clears would stay set all that time.
    delete preview.data();
    if (!alive)
        return result;
    if (endRoad)
        endRoad();
    SystemStatusBar::instance()->setSysBarState(SysBarState_Normal);
    if (result == 1 && historyAfterSave)
        emit SignalsTransfer::instance()->showHistory();
    return result;
}

} // namespace StopRoad
