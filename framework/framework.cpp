#include "framework/framework.h"

#include "framework/ovexecseam.h"
#include "framework/ovframeworklog.h"
#include "framework/ovproductinfo.h"
#include "framework/ovresourcemgr.h"
#include "framework/ovsettings.h"
#include "framework/ovteststate.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QStyle>
#include <QWidget>

#include <vector>

void (*Framework::m_pLog)(char*) = nullptr;

namespace {

// QApplication keeps a reference to argc and uses argv for its whole life, so
// both must outlive init(): they live here. The strings belong to the
// launcher's main() and live until the process ends.
int g_argc = 0;
std::vector<char*> g_argv;

enum class Stage { NotStarted, Running, Ended };
Stage g_stage = Stage::NotStarted;
bool g_aboutIconShown = true;
bool g_serviceStarted = false;

} // namespace

bool Framework::init(int mode, int argc, char** argv)
{
    Q_UNUSED(mode);
    if (g_stage != Stage::NotStarted || QCoreApplication::instance()) {
        OvFrameworkLog::write(QStringLiteral("init: the application object exists already"));
        return false;
    }

    g_argc = (argv && argc > 0) ? argc : 0;
    g_argv.assign(argv, argv + g_argc);
    g_argv.push_back(nullptr);

    // Names first: the settings, log and data paths derive from them, and
    // must not depend on the launcher's file name.
    const OvProductInfo* product = OvProductInfo::instance();
    if (!product->organizationName().isEmpty())
        QCoreApplication::setOrganizationName(product->organizationName());
    if (!product->applicationName().isEmpty())
        QCoreApplication::setApplicationName(product->applicationName());
    QCoreApplication::setApplicationVersion(product->programVersion());
    QGuiApplication::setDesktopFileName(product->bundleIdentifier());

    new QApplication(g_argc, g_argv.data()); // deliberately never deleted, see uninit()
    g_stage = Stage::Running;

    const QString iconPath = OvResourceMgr::applicationLargeIconPath();
    if (QFileInfo::exists(iconPath))
        QApplication::setWindowIcon(QIcon(iconPath));
    else
        OvFrameworkLog::write(QStringLiteral("init: no application icon at %1").arg(iconPath));

    OvExecSeam::installRequestedWatcher();
    OvFrameworkLog::write(QStringLiteral("init %1 %2").arg(product->productName(), product->programVersion()));
    return true;
}

bool Framework::isAppUsedToPopUrl()
{
    return OvTestState::popUrlStart();
}

bool Framework::forceUpdatedCheck(void*)
{
    return !OvTestState::forcedUpdatePending();
}

void Framework::setAboutIcnShow(bool show)
{
    g_aboutIconShown = show;
}

bool Framework::aboutIcnShow()
{
    return g_aboutIconShown;
}

void Framework::startService()
{
    g_serviceStarted = true;
    OvFrameworkLog::write(QStringLiteral("startService"));
}

void Framework::uninit()
{
    OvTestState::countUninit();
    if (g_stage != Stage::Running)
        return;
    g_stage = Stage::Ended;

    // Every set is on disk before it returns, so the settings need no flush.
    // The QApplication is not deleted: process-wide singletons still hold
    // widgets and sockets, and the process ends right after.
    g_serviceStarted = false;
    OvResourceMgr::removeTranslators();
    OvFrameworkLog::write(QStringLiteral("uninit"));
}

void Framework::customizeWidgetStyle(QWidget* widget)
{
    if (!widget)
        return;
    widget->setProperty("ovCustomStyle", true);
    // The skin's rules name descendants ([ovCustomStyle="true"] QScrollBar),
    // so the whole subtree is polished again.
    QList<QWidget*> tree = widget->findChildren<QWidget*>();
    tree.prepend(widget);
    for (QWidget* w : tree) {
        w->style()->unpolish(w);
        w->style()->polish(w);
        w->update();
    }
}
