// The scheduler window's daemon page: installing, checking, reinstalling and uninstalling
// the task daemon, and the way back to the list.
#include "scheduler/dlgtaskscheduler.h"

#include "core/osserviceutils.h"
#include "core/utils.h"
#include "feedback/feedbackdialog.h"
#include "scheduler/taskmanage.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

namespace {
// The check after a script: the script blocks the event loop until it ends, so this runs
// once it has, and at least this long after the start.
constexpr int kCheckAfterScriptMs = 500;
} // namespace

void dlgTaskScheduler::onInstallXPC()
{
    runDaemonScript(1);
}

void dlgTaskScheduler::onUninstallXPC()
{
    runDaemonScript(0);
}

void dlgTaskScheduler::onUrl(const QString& url)
{
    Q_UNUSED(url);
    onInstallXPC();
}

void dlgTaskScheduler::runDaemonScript(int install)
{
    ui->stackedWidget->setCurrentIndex(PageConnect);
    ui->stkConnect->setCurrentIndex(ConnectWaiting);
    QTimer::singleShot(1, this, [install] { OSServiceUtils::UserExecute(Utils::getRecorderTmpRoot(), install, false); });
    QTimer::singleShot(kCheckAfterScriptMs, this, &dlgTaskScheduler::onCheckXPC);
}

void dlgTaskScheduler::onCheckXPC()
{
    ui->stackedWidget->setCurrentIndex(PageConnect);
    TaskManage* tasks = TaskManage::instance();
    tasks->reConnectXPCServer();
    if (tasks->isConnected()) {
        // An edit whose message was lost with the old connection reaches the daemon now.
        tasks->reReportInfo();
        ui->stkConnect->setCurrentIndex(ConnectWorking);
    } else {
        ui->stkConnect->setCurrentIndex(ConnectInvalid);
    }
}

void dlgTaskScheduler::onXPCBack()
{
    ui->stackedWidget->setCurrentIndex(PageList);
    while (ui->taskList->count() > 0)
        delete ui->taskList->takeItem(0);
    initTaskList();
}

void dlgTaskScheduler::onFeedback()
{
    FeedBackDialog::showFeedBack(this);
}
