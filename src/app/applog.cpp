/*
 * Forwards the framework's text to Log and prints Qt's messages to standard output, except those
 * containing either of two known phrases.
 */
#include "app/applog.h"

#include "logging/ovlog.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

void FrameworkCallBackLog(char* text)
{
    // Null text still produces a line, with an empty message.
    Log("Framework", 1, "%s", text ? text : "");
}

void myMessageOutput(QtMsgType /*type*/, const QMessageLogContext& /*context*/, const QString& msg)
{
    const QByteArray local = msg.toLocal8Bit();
    if (local.isNull())
        return;
    if (local.contains("libpng warning:") || local.contains("Unknown property columns"))
        return;
    std::fwrite(local.constData(), 1, static_cast<size_t>(local.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
