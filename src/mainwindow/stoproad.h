// The end of a recording's stop road, shared by the screen recorder and the webcam
// recorder: the preview-and-trim dialog of the finished file, then the recorder's own
// tidying, then the history window after a save. Main thread only.
#pragma once

#include <QString>

#include <functional>

class MainWindowBase;
class QObject;

namespace StopRoad {

// Sets the status item to its preview look, runs the preview-and-trim dialog of `path`
// modally and destroys it (its end clears the preview flag); then `endRoad` puts the
// recorder's windows back, the status item returns to normal, and only then, when the
// preview saved the file (result 1) and `historyAfterSave` holds, the history window
// opens. That window runs modally: opened any earlier, the preview flag and the status
// item's preview look would stay for as long as it is up, and the hotkeys and the status
// item would do nothing. Returns the preview's result. When `owner` is deleted while the
// preview runs, nothing after the preview runs.
int previewThenHistory(const QString& path, MainWindowBase* window, bool isVideo, bool autoSave,
                       bool historyAfterSave, QObject* owner, const std::function<void()>& endRoad);

} // namespace StopRoad
