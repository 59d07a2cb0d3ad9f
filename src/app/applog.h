// The two log sinks start-up installs: the framework's log callback and the
// Qt message handler. Any thread.
#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

// Writes the framework's text as one "Framework" line, verbatim: a percent
// sign in it is text, not a format directive.
void FrameworkCallBackLog(char* text);

// Qt's messages go to standard output, one per line, flushed at once; the
// noise of libpng and of unknown style-sheet properties is dropped.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);
