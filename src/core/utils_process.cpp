// The process side of Utils.
#include "core/utils.h"

#include "framework/ovproductinfo.h"
#include "platform/processes.h"

bool Utils::processIsRunning(qint64 pid)
{
    return Processes::exists(pid);
}

QString Utils::appBundleIdentifier()
{
    return OvProductInfo::instance()->bundleIdentifier();
}
