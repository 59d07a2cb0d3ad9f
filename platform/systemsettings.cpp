/*
 * Looks up an installed settings program for a page and starts it with the argument that selects
 * the page. available() and open() share the lookup in findProgram(), so both go by the same order
 * of preference; nothing is cached, and a program installed meanwhile is found by the next call.
 */
#include "platform/systemsettings.h"

#include "logging/ovlog.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace {

struct Candidate
{
    const char* program;
    const char* argument; // nullptr: none
};

// In order of preference: GNOME, KDE Plasma, Xfce (and what they fall back on).
QList<Candidate> candidates(SystemSettings::Kind kind)
{
    switch (kind) {
    case SystemSettings::Mouse:
        return {{"gnome-control-center", "mouse"}, {"systemsettings", "kcm_mouse"},
                {"xfce4-mouse-settings", nullptr}};
    case SystemSettings::Sound:
        return {{"gnome-control-center", "sound"}, {"pavucontrol", nullptr},
                {"systemsettings", "kcm_pulseaudio"}};
    case SystemSettings::Display:
        return {{"gnome-control-center", "display"}, {"systemsettings", "kcm_kscreen"},
                {"xfce4-display-settings", nullptr}};
    case SystemSettings::Keyboard:
        return {{"gnome-control-center", "keyboard"}, {"systemsettings", "kcm_keys"},
                {"xfce4-keyboard-settings", nullptr}};
    }
    // Reached only by a value outside the enum; the empty list then counts as nothing installed.
    return {};
}

QString findProgram(SystemSettings::Kind kind, QStringList* arguments)
{
    for (const Candidate& c : candidates(kind)) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(c.program));
        if (path.isEmpty())
            continue;
        // With no argument to pass, the caller's list stays untouched, so it must come in empty.
        // If only xfce4-mouse-settings is installed, Mouse skips two candidates and returns its
        // path without arguments.
        if (arguments && c.argument)
            *arguments = QStringList{QLatin1String(c.argument)};
        return path;
    }
    return QString();
}

} // namespace

bool SystemSettings::available(Kind kind)
{
    return !findProgram(kind, nullptr).isEmpty();
}

bool SystemSettings::open(Kind kind)
{
    QStringList arguments;
    const QString program = findProgram(kind, &arguments);
    if (program.isEmpty()) {
        Log("SystemSettings", 1, "no settings program is installed for page %d", int(kind));
        return false;
    }
    // A failed start ends the attempt; later candidates are not tried.
    if (!QProcess::startDetached(program, arguments)) {
        Log("SystemSettings", 2, "%s could not be started", qPrintable(program));
        return false;
    }
    return true;
}
