// One process-wide logger. Formatting happens outside the lock; the lock only
// guards the buffer and the descriptor, and every line is one write() so lines
// from several threads (or another process appending to the same file) never
// mix within a line.
#include "logging/ovlog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr size_t kMaxBufferedLines = 2000;            // before SetLogfile: enough for a whole start-up
constexpr off_t kRotateSize = 10 * 1024 * 1024;       // one generation kept as "<path>.1"

struct Logger {
    std::mutex mutex;
    int fd = -1;                 // -1: not set yet (buffer) or failed (stderr)
    bool fileFailed = false;     // SetLogfile was called and could not open its file
    int level = 1;
    std::deque<std::string> buffer;
    // Lines pushed out of the full buffer, reported by SetLogfile as one marker line.
    size_t dropped = 0;
};

// Never destroyed, so threads that log while the process exits stay safe.
Logger& logger()
{
    static Logger* instance = new Logger;
    return *instance;
}

// write() may take only part of the data, so the loop goes on from the first unwritten byte. An
// interrupted call is repeated; on another error the rest is given up.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Formats in up to two passes: a try in the stack buffer, which also yields the full length, then
// a heap string if that was too small. A text of 511 bytes still fits in small, one of 512 does
// not, because the ending NUL needs a byte.
std::string formatText(const char* fmt, va_list args)
{
    char small[512];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets a copy and args stays fresh for
    // the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    // One byte more for the NUL that vsnprintf writes, cut off again by resize.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), fmt, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string makeLine(const char* module, int level, std::string text)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    localtime_r(&tv.tv_sec, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d %d:%ld ",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000),
                  static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)));
    // One ending newline is dropped, so a caller's own does not leave a blank line after the one
    // added below. Newlines inside the text stay.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    std::string line(stamp);
    // Level 1 gives I, level 2 gives E, and level 3 is written as 3.
    if (level == 1)
        line += 'I';
    else if (level == 2)
        line += 'E';
    else
        line += std::to_string(level);
    line += " [";
    line += module ? module : "(null)";
    line += "] ";
    line += text;
    line += '\n';
    return line;
}

// mkdir -p for the parent folders of path.
void makeParents(const std::string& path)
{
    // Starts at 1 to skip the leading slash: /a/b/x.log creates /a, then /a/b. Results are
    // ignored, since mkdir also fails for a folder that exists; a real problem shows when the file
    // is opened.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        ::mkdir(path.substr(0, pos).c_str(), 0755);
}

// The caller holds l.mutex. A line goes to the open file, to stderr after a failed open, or into
// the buffer while no file has been set.
void emitLocked(Logger& l, const std::string& line)
{
    if (l.fd >= 0) {
        writeAll(l.fd, line.data(), line.size());
    } else if (l.fileFailed) {
        writeAll(STDERR_FILENO, line.data(), line.size());
    } else {
        if (l.buffer.size() >= kMaxBufferedLines) {
            l.buffer.pop_front();
            ++l.dropped;
        }
        l.buffer.push_back(line);
    }
}

} // namespace

void Log(const char* module, int level, const char* fmt, ...)
{
    if (fmt == nullptr)
        return;
    Logger& l = logger();
    {
        // Checked before formatting, so filtered lines cost little. The lock is released for the
        // formatting and taken again for the output.
        std::lock_guard<std::mutex> lock(l.mutex);
        if (level < l.level)
            return;
    }
    va_list args;
    va_start(args, fmt);
    std::string line = makeLine(module, level, formatText(fmt, args));
    va_end(args);

    std::lock_guard<std::mutex> lock(l.mutex);
    emitLocked(l, line);
}

void SetLogLevel(int n)
{
    Logger& l = logger();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.level = n;
}

void SetLogfile(const char* path)
{
    if (path == nullptr || *path == '\0')
        return;
    const std::string file(path);
    makeParents(file);

    struct stat st;
    // The size is checked only here, so a file can grow past the limit while in use. The rename
    // replaces an older ".1"; anything but a regular file is left alone.
    if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kRotateSize)
        ::rename(file.c_str(), (file + ".1").c_str());

    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    Logger& l = logger();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.fd >= 0)
        ::close(l.fd);
    l.fd = fd;
    l.fileFailed = fd < 0;
    const int out = fd >= 0 ? fd : STDERR_FILENO;
    if (fd < 0) {
        std::string why = "log file \"" + file + "\" cannot be opened: " + std::strerror(errno) + "\n";
        writeAll(STDERR_FILENO, why.data(), why.size());
    }
    // The dropped lines were older than the buffered ones, so their marker goes first: after 2005
    // early lines it says 5, and 2000 lines follow.
    if (l.dropped > 0) {
        std::string marker = makeLine("Log", 1, "... " + std::to_string(l.dropped) + " earlier lines dropped");
        writeAll(out, marker.data(), marker.size());
        l.dropped = 0;
    }
    // Still under the lock, so a new line from another thread cannot get ahead of these older
    // ones.
    for (const std::string& line : l.buffer)
        writeAll(out, line.data(), line.size());
    l.buffer.clear();
}

void LogResetForTest()
{
    Logger& l = logger();
    std::lock_guard<std::mutex> lock(l.mutex);
    if (l.fd >= 0)
        ::close(l.fd);
    l.fd = -1;
    l.fileFailed = false;
    l.level = 1;
    l.buffer.clear();
    l.dropped = 0;
}
