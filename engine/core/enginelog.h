// The engine's own log: Documents + "/Log Files/Zizidezeve0.txt", shifted to
// Zizidezeve1..9 at each start of the engine. Kept apart from the application's log.
// Every function may be called from any thread; each line is written whole.
#pragma once

#include <QString>

namespace capengine {

class EngineLog
{
public:
    static constexpr int kKeptFiles = 10;   // Zizidezeve0 .. Zizidezeve9

    // Shifts the older files up by one (the oldest is dropped) and starts a fresh
    // Zizidezeve0.txt, into which the lines written since the last open go first.
    // Returns false when the file cannot be created; lines then go to stderr.
    static bool open();

    // Writes one line: time, process and thread, level (1 progress, 2 failure), module, text.
    static void write(int level, const char* module, const char* fmt, ...)
        __attribute__((format(printf, 3, 4)));

    // Logs "<function>: not available" once per log file, for parts of the engine
    // this build does not provide yet.
    static void notAvailable(const char* function);

    // The folder and the file name of log file index (0 is the current one).
    static QString folder();
    static QString filePath(int index);

    // Tests only: closes the file and forgets buffered lines and once-only messages.
    static void resetForTest();
};

} // namespace capengine
