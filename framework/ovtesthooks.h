// Test seam of the framework: answers modal dialogs without a person, records
// every run, and overrides paths and start-up answers. Production code never
// calls it. Main thread only, except the path and zoom setters.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QDialog;

namespace OvTest {

// One modal run: a framework exec(), or the Show of a watched modal dialog.
struct ExecRecord
{
    QString className, objectName, title, text;
    int icon = 0;          // message boxes: 1 information, 2 warning, 3 critical (Qt boxes), 4 question, 6 application icon
    QList<int> buttons;    // message boxes: the button codes, ascending
    int answer = 0;        // what the run ended with (exec's result, or the code clicked)
    bool answered = true;  // false: nothing answered it and strict mode closed it
};

// Consulted on every run after the dialog is shown and polished. It may drive
// the dialog's widgets; it returns the answer to deliver, or nullopt.
using ExecHandler = std::function<std::optional<int>(QDialog*)>;

void setExecHandler(ExecHandler handler);
// Answers used in order when the handler gives none.
void queueAnswers(const QList<int>& answers);
// With no answer at all: close with the escape code (dialogs: 0) and record
// the run as unanswered, so a test fails instead of hanging.
void setStrict(bool strict);
QList<ExecRecord> execLog();
// Also answer modal dialogs that are not the framework's (Qt's own message
// boxes, plain QDialogs, non-native file dialogs). Set before Framework::init,
// init installs the watcher.
void watchAllModals(bool on);
// Clears everything above and below, the counters and the framework log
// lines still waiting for Framework::m_pLog included.
void reset();

void setPopUrlStart(bool on);
void setForcedUpdatePending(bool pending);
// How often Framework::uninit was called.
int uninitCount();

struct CeipEvent
{
    QString category, action;
    int type = 0;
    QString label;
    int value = 0;
};
QList<CeipEvent> ceipEvents();

// The product file is reloaded at once; the others apply from the next use.
void setProductFile(const QString& path);
void setSettingsFile(const QString& path);
void setResourcesPath(const QString& path);
void setZoom(double zoom);

} // namespace OvTest
