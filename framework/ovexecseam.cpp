/*
 * Keeps one process-wide state: the live framework dialogs, the nested exec() runs, the scripted
 * answers and a log. A Run, or the Show of a watched dialog, appends a record under a fresh id and
 * arms a zero-delay timer. When the event loop fires it, consult() asks the handler, then the
 * queue, then strict mode, and deliver() or escape() ends the dialog. The result is written back
 * through the id, so a run needs no dialog pointer once exec() has returned.
 */
#include "framework/ovexecseam.h"

#include "framework/ovmessagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

// The seam reads a box's codes the way its exec() does.
class OvExecSeamAccess
{
public:
    static int iconCode(const OvMessageBox* box) { return box->m_iconCode; }
    static QList<int> buttonCodes(const OvMessageBox* box) { return box->buttonCodes(); }
    static QAbstractButton* findButton(const OvMessageBox* box, int code) { return box->findButton(code); }
    static QAbstractButton* escapeTarget(const OvMessageBox* box) { return box->escapeTarget(); }
};

namespace {

// Sends the Show of every modal dialog that is not the framework's through the seam.
class ModalWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            // Framework dialogs are left out because their exec() already makes a record; they
            // would otherwise be logged and answered twice.
            if (dialog && (dialog->isModal() || dialog->windowModality() != Qt::NonModal)
                && !OvExecSeam::isFrameworkDialog(dialog))
                OvExecSeam::modalShown(dialog);
        }
        return QObject::eventFilter(watched, event);
    }
};

// A dialog can be deleted inside its own exec(). The entry then stays with a null pointer until
// its Run ends.
struct ExecEntry
{
    quint64 id;
    QPointer<QDialog> dialog;
};

struct LogEntry
{
    quint64 id;
    OvTest::ExecRecord record;
};

struct SeamState
{
    QList<QDialog*> dialogs;
    QList<ExecEntry> stack;
    OvTest::ExecHandler handler;
    QList<int> queue;
    bool strict = false;
    QList<LogEntry> log;
    bool watchRequested = false;
    QPointer<ModalWatcher> watcher;
    // reset() does not rewind this, so a run that outlives a reset finds no record instead of
    // writing into a newer one.
    quint64 nextId = 1;
};

SeamState& seam()
{
    static SeamState s;
    return s;
}

// The pointer leads into the log list, so use it at once: appending or clearing can invalidate it.
// Null means the log was cleared since the run began.
OvTest::ExecRecord* recordFor(quint64 id)
{
    for (LogEntry& entry : seam().log) {
        if (entry.id == id)
            return &entry.record;
    }
    return nullptr;
}

QList<int> standardCodes(const QMessageBox* box)
{
    QList<int> codes;
    for (QAbstractButton* button : box->buttons()) {
        const int code = box->standardButton(button);
        if (code != QMessageBox::NoButton)
            codes << code;
    }
    // Sorted, so that a record does not depend on the order in which buttons() lists them.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Takes a snapshot as the run begins; a title or text changed later does not reach the record.
OvTest::ExecRecord describe(QDialog* dialog)
{
    OvTest::ExecRecord record;
    record.className = QString::fromLatin1(dialog->metaObject()->className());
    record.objectName = dialog->objectName();
    record.title = dialog->windowTitle();
    if (auto* box = qobject_cast<OvMessageBox*>(dialog)) {
        record.text = box->text();
        record.icon = OvExecSeamAccess::iconCode(box);
        record.buttons = OvExecSeamAccess::buttonCodes(box);
    } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        record.text = box->text();
        record.icon = int(box->icon());
        record.buttons = standardCodes(box);
    } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
        record.text = input->labelText();
    }
    return record;
}

quint64 appendRecord(QDialog* dialog)
{
    SeamState& s = seam();
    const quint64 id = s.nextId++;
    s.log.append({ id, describe(dialog) });
    return id;
}

void markUnanswered(quint64 id)
{
    if (OvTest::ExecRecord* record = recordFor(id))
        record->answered = false;
}

// The answer goes in the way a user's click would.
bool deliver(QDialog* dialog, int answer)
{
    if (auto* box = qobject_cast<OvMessageBox*>(dialog)) {
        QAbstractButton* button = OvExecSeamAccess::findButton(box, answer);
        // click() does nothing on a disabled button and the dialog would stay open. Returning
        // false makes consult() fall back to escape().
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        QAbstractButton* button = box->button(QMessageBox::StandardButton(answer));
        if (!button || !button->isEnabled())
            return false;
        button->click();
        return true;
    }
    // These dialogs know only accepted and rejected: 1 and 5 both accept, 0 rejects.
    if (qobject_cast<QInputDialog*>(dialog) || qobject_cast<QColorDialog*>(dialog)) {
        if (answer)
            dialog->accept();
        else
            dialog->reject();
        return true;
    }
    // For other dialogs the answer itself becomes the result, so 7 makes exec() return 7.
    dialog->done(answer);
    return true;
}

// The button Qt's own box gives Escape: the explicit one, Cancel, the only
// button, else the one button of the reject role or of the no role.
QAbstractButton* qtEscapeButton(QMessageBox* box)
{
    if (QAbstractButton* button = box->escapeButton())
        return button;
    if (QAbstractButton* button = box->button(QMessageBox::Cancel))
        return button;
    const QList<QAbstractButton*> buttons = box->buttons();
    if (buttons.size() == 1)
        return buttons.first();
    // A role counts only when exactly one button has it. With two reject buttons and one no
    // button, the first pass counts 2 and goes on, and the second returns the no button.
    for (QMessageBox::ButtonRole role : { QMessageBox::RejectRole, QMessageBox::NoRole }) {
        QAbstractButton* found = nullptr;
        int count = 0;
        for (QAbstractButton* button : buttons) {
            if (box->buttonRole(button) == role) {
                found = button;
                ++count;
            }
        }
        if (count == 1)
            return found;
    }
    return nullptr;
}

// What Escape or the window close would do; a run that still goes on is ended with 0.
void escape(QDialog* dialog)
{
    // The click can run code that deletes the dialog, so it is looked at again only through the
    // guard.
    QPointer<QDialog> guard(dialog);
    if (auto* box = qobject_cast<OvMessageBox*>(dialog)) {
        if (QAbstractButton* button = OvExecSeamAccess::escapeTarget(box))
            button->click();
    } else if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        if (QAbstractButton* button = qtEscapeButton(box))
            button->click();
    } else {
        dialog->reject();
    }
    if (guard && guard->isVisible())
        guard->done(0);
}

// Runs once for an armed dialog. One that has closed before the timer fires takes nothing from the
// queue.
void consult(const QPointer<QDialog>& dialog, quint64 id)
{
    SeamState& s = seam();
    if (!dialog || !dialog->isVisible())
        return;

    std::optional<int> answer;
    if (s.handler) {
        const OvTest::ExecHandler handler = s.handler; // a handler may run nested dialogs
        answer = handler(dialog.data());
    }
    if (!dialog || !dialog->isVisible())
        return; // the handler ended the run itself
    // The queue is touched only when the handler gave no answer. With 1 and 0 queued and a handler
    // that returns 5 for the first dialog, the 1 is still there for the next.
    if (!answer && !s.queue.isEmpty())
        answer = s.queue.takeFirst();

    if (answer) {
        if (!deliver(dialog.data(), *answer)) {
            markUnanswered(id); // no button carries that code
            escape(dialog.data());
        }
        return;
    }
    // With neither an answer nor strict mode the dialog stays open for the user.
    if (s.strict) {
        markUnanswered(id);
        escape(dialog.data());
    }
}

void armAnswer(QDialog* dialog, quint64 id)
{
    QPointer<QDialog> guard(dialog);
    // The dialog is the timer's context, so deleting it cancels the call. The timer waits for an
    // event loop, which for a Run is the one exec() starts after showing the dialog.
    QTimer::singleShot(0, dialog, [guard, id] { consult(guard, id); });
}

} // namespace

void OvExecSeam::registerDialog(QDialog* dialog)
{
    if (dialog && !seam().dialogs.contains(dialog))
        seam().dialogs.append(dialog);
}

void OvExecSeam::unregisterDialog(QDialog* dialog)
{
    seam().dialogs.removeAll(dialog);
}

// Compares addresses only. Null is never registered, so it gives false.
bool OvExecSeam::isFrameworkDialog(const QObject* object)
{
    for (QDialog* dialog : seam().dialogs) {
        if (dialog == object)
            return true;
    }
    return false;
}

int OvExecSeam::popupDialogCount()
{
    int count = 0;
    for (QDialog* dialog : seam().dialogs) {
        if (dialog->isVisible() && (dialog->isModal() || dialog->windowModality() != Qt::NonModal))
            ++count;
    }
    return count;
}

QList<QDialog*> OvExecSeam::execDialogs()
{
    QList<QDialog*> dialogs;
    for (const ExecEntry& entry : seam().stack) {
        if (entry.dialog)
            dialogs << entry.dialog.data();
    }
    return dialogs;
}

OvExecSeam::Run::Run(QDialog* dialog)
    : m_id(appendRecord(dialog))
{
    seam().stack.append({ m_id, dialog });
    armAnswer(dialog, m_id);
}

OvExecSeam::Run::~Run()
{
    QList<ExecEntry>& stack = seam().stack;
    // Searched from the innermost run outwards, and by id, since the dialog pointer may already be
    // null.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        if (stack.at(i).id == m_id) {
            stack.removeAt(i);
            break;
        }
    }
}

void OvExecSeam::Run::finish(int result)
{
    if (OvTest::ExecRecord* record = recordFor(m_id))
        record->answer = result;
}

void OvExecSeam::modalShown(QDialog* dialog)
{
    const quint64 id = appendRecord(dialog);
    // The lambda has to know its own connection, which exists only after connect() returns, hence
    // the shared holder. Disconnecting makes it fire once; a dialog shown again would otherwise
    // also overwrite the record of its earlier run.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(dialog, &QDialog::finished, dialog, [connection, id, dialog](int result) {
        QObject::disconnect(*connection);
        int answer = result;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // Qt's box reports custom buttons by an index; log the code instead.
            answer = box->clickedButton() ? int(box->standardButton(box->clickedButton())) : 0;
        }
        if (OvTest::ExecRecord* record = recordFor(id))
            record->answer = answer;
    });
    armAnswer(dialog, id);
}

void OvExecSeam::setHandler(OvTest::ExecHandler handler)
{
    seam().handler = std::move(handler);
}

void OvExecSeam::queueAnswers(const QList<int>& answers)
{
    seam().queue.append(answers);
}

void OvExecSeam::setStrict(bool strict)
{
    seam().strict = strict;
}

QList<OvTest::ExecRecord> OvExecSeam::log()
{
    QList<OvTest::ExecRecord> records;
    for (const LogEntry& entry : seam().log)
        records << entry.record;
    return records;
}

void OvExecSeam::setWatchAllModals(bool on)
{
    SeamState& s = seam();
    s.watchRequested = on;
    if (on) {
        installRequestedWatcher();
    } else if (s.watcher) {
        // Deleting the filter object also uninstalls it, and the QPointer turns null, so a later
        // request can install a new one.
        delete s.watcher.data();
    }
}

void OvExecSeam::installRequestedWatcher()
{
    SeamState& s = seam();
    QCoreApplication* app = QCoreApplication::instance();
    // A request made before the application exists is only remembered, and is met by the call from
    // Framework::init. An existing watcher is kept, so no dialog is reported twice.
    if (!s.watchRequested || !app || s.watcher)
        return;
    s.watcher = new ModalWatcher(app);
    app->installEventFilter(s.watcher.data());
}

// Leaves the dialog registry and the run stack alone, because they describe dialogs that may still
// be alive.
void OvExecSeam::reset()
{
    SeamState& s = seam();
    s.handler = nullptr;
    s.queue.clear();
    s.strict = false;
    s.log.clear();
    setWatchAllModals(false);
}
