/*
 * Formats log records and appends them to a file, or holds them in a bounded queue while no file
 * is open. write() builds the line before it takes the lock, then emitLine() stores it; open()
 * closes the current file, shifts the numbered ones and empties the queue into the new file. The
 * file, the queue and the set of reported functions live in one LogState behind one mutex.
 */
#include "engine/core/enginelog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace capengine {

namespace {

// Lines written before the first open (queries work before the engine starts) wait here.
// Bounded so that a process that never starts the engine does not grow without end.
constexpr size_t kMaxBufferedLines = 1000;

struct LogState
{
    std::mutex mutex;
    FILE* file = nullptr;
    std::deque<std::string> buffered;
    std::set<std::string> reported;   // functions already logged as not available
};

LogState& state()
{
    static LogState* s = new LogState;   // never destroyed: lines may come during exit
    return *s;
}

std::string formatLine(int level, const char* module, const char* fmt, va_list args)
{
    // Text beyond 2047 characters is cut, since vsnprintf keeps the last byte for the terminator.
    char text[2048];
    vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
    char head[160];
    snprintf(head, sizeof head, "%s [%d:%ld] %d %s: ", stamp.constData(), int(getpid()),
             long(syscall(SYS_gettid)), level, module ? module : "(null)");
    std::string line = head;
    line += text;
    // One record per line, whatever the text holds.
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    line += '\n';
    return line;
}

// Called with the mutex held.
void emitLine(LogState& s, const std::string& line)
{
    if (s.file) {
        fwrite(line.data(), 1, line.size(), s.file);
        // Flushed after each line, so that a crash right afterwards does not lose it in the stdio
        // buffer.
        fflush(s.file);
        return;
    }
    // With 1000 lines waiting the oldest goes, so the queue keeps the latest ones.
    if (s.buffered.size() >= kMaxBufferedLines)
        s.buffered.pop_front();
    s.buffered.push_back(line);
}

} // namespace

QString EngineLog::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/Log Files");
}

QString EngineLog::filePath(int index)
{
    return folder() + QStringLiteral("/Zizidezeve%1.txt").arg(index);
}

bool EngineLog::open()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) {
        fclose(s.file);
        s.file = nullptr;
    }
    // A new file starts with nothing reported, so notAvailable() logs each function once more
    // there.
    s.reported.clear();

    const QString dir = folder();
    QDir().mkpath(dir);
    // QFile::rename refuses an existing target, so file 9 is removed first and the shift runs from
    // the top: 8 to 9, 7 to 8, down to 0 to 1, each into a name just freed.
    QFile::remove(filePath(kKeptFiles - 1));
    for (int i = kKeptFiles - 2; i >= 0; --i) {
        if (QFile::exists(filePath(i)))
            QFile::rename(filePath(i), filePath(i + 1));
    }

    s.file = fopen(QFile::encodeName(filePath(0)).constData(), "w");
    if (!s.file) {
        fprintf(stderr, "capengine: cannot create the engine log %s\n", qPrintable(filePath(0)));
        for (const std::string& line : s.buffered)
            fputs(line.c_str(), stderr);
        s.buffered.clear();
        return false;
    }
    for (const std::string& line : s.buffered)
        fwrite(line.data(), 1, line.size(), s.file);
    s.buffered.clear();
    fflush(s.file);
    return true;
}

void EngineLog::write(int level, const char* module, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const std::string line = formatLine(level, module, fmt, args);
    va_end(args);
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    emitLine(s, line);
}

void EngineLog::notAvailable(const char* function)
{
    LogState& s = state();
    {
        // The lock ends with this block because write() takes the same mutex, which is not
        // recursive, and would deadlock. insert() yields false in second for a name already in the
        // set.
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.reported.insert(function ? function : "").second)
            return;
    }
    write(2, "engine", "%s: not available", function ? function : "(null)");
}

void EngineLog::resetForTest()
{
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file)
        fclose(s.file);
    s.file = nullptr;
    s.buffered.clear();
    s.reported.clear();
}

} // namespace capengine
