// The registry of framework dialogs and of their exec() runs, and the modal
// test seam behind OvTest (handler, answer queue, strict mode, run log and the
// watcher for other modal dialogs). Main thread only.
#pragma once

#include "framework/ovtesthooks.h"

#include <QList>
#include <QtGlobal>

class QDialog;
class QObject;

class OvExecSeam
{
public:
    // Framework dialogs register for their whole life.
    static void registerDialog(QDialog* dialog);
    static void unregisterDialog(QDialog* dialog);
    static bool isFrameworkDialog(const QObject* object);

    // Framework dialogs that are visible and modal.
    static int popupDialogCount();
    // Framework dialogs inside exec(), outermost first.
    static QList<QDialog*> execDialogs();

    // One framework exec() run: registers it, logs it and arms the seam's
    // zero-delay answer inside exec's own loop. Never touches the dialog
    // again after exec returns, so a dialog deleted inside exec is safe.
    class Run
    {
    public:
        explicit Run(QDialog* dialog);
        ~Run();
        void finish(int result);

    private:
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        quint64 m_id;
    };

    static void setHandler(OvTest::ExecHandler handler);
    static void queueAnswers(const QList<int>& answers);
    static void setStrict(bool strict);
    static QList<OvTest::ExecRecord> log();
    static void setWatchAllModals(bool on);
    // Framework::init calls this once the application object exists.
    static void installRequestedWatcher();
    static void reset();

    // The watcher's entry: a modal dialog that is not the framework's was shown.
    static void modalShown(QDialog* dialog);
};
