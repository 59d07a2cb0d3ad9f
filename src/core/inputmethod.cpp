/*
 * Logs the locale name of the current input method, empty when there is no input method object;
 * the answer does not depend on it.
 */
#include "core/inputmethod.h"

#include "logging/ovlog.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

bool inputMethod::currentInputMethodIsABC()
{
    QInputMethod* im = QGuiApplication::inputMethod();
    const QString name = im ? im->locale().name() : QString();
    Log("inputMethed", 1, "Current input methoed : %s, local : %d, length : %d", qUtf8Printable(name),
        int(name.indexOf(QLatin1String("en"))), int(name.size()));
    return true;
}

void inputMethod::setInputMethodABC()
{
}
