/*
 * Turns statistics calls into framework log lines through one shared object created on first use.
 * No call depends on an earlier one: an event sent before startService or after stopService is
 * recorded just the same.
 */
#include "framework/ovga.h"

#include "framework/ovframeworklog.h"
#include "framework/ovteststate.h"

OVGA* OVGA::instance()
{
    static OVGA* ga = new OVGA; // never destroyed, like the other process-wide services
    return ga;
}

void OVGA::startService(int mode)
{
    m_running = true;
    OvFrameworkLog::write(QStringLiteral("OVGA startService %1").arg(mode));
}

void OVGA::startOneceTimeCheck()
{
    OvFrameworkLog::write(QStringLiteral("OVGA startOneceTimeCheck"));
}

void OVGA::CEIP(const QString& category, const QString& action, int type, const QString& label, int value)
{
    // Listed before the line is written, so a log callback already finds the event.
    OvTestState::appendCeip({ category, action, type, label, value });
    OvFrameworkLog::write(QStringLiteral("OVGA CEIP category[%1] action[%2] type[%3] label[%4] value[%5]")
                              .arg(category, action)
                              .arg(type)
                              .arg(label)
                              .arg(value));
}

void OVGA::stopService()
{
    m_running = false;
    OvFrameworkLog::write(QStringLiteral("OVGA stopService"));
}
