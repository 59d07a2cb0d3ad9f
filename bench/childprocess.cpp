/*
 * Forks a program with its standard output on a pipe and reaps it with wait4. readLine() cuts the
 * pipe's chunks into lines through m_buffer, and wait() alternates it with non-blocking calls of
 * collect(). Only collect() sets m_exited, and with it the exit code, usage and exit time, so
 * those figures mean nothing before it has succeeded.
 */
#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

ChildProcess::~ChildProcess()
{
    kill();
    if (m_out >= 0)
        ::close(m_out);
}

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& errorLog)
{
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copies dup2 makes do not
    // carry the flag, so its standard streams survive exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Opened before fork, so a failure is reported here and not in the child.
    const int err = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (err < 0) {
        m_error = errorLog + ": " + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::close(err);
        return false;
    }
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execvp(args[0], args.data());
        // Reached only when exec failed. start() has already succeeded in the parent, so the
        // failure shows as exit code 127 and this line in the error log.
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ::close(err);
    m_pid = pid;
    m_out = pipeFds[0];
    return true;
}

bool ChildProcess::readLine(std::string& line, Clock::time_point deadline)
{
    for (;;) {
        // Buffered lines go first, even past the deadline: a chunk "a\nb\nc" serves two calls and
        // leaves "c" waiting for its newline.
        const size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return true;
        }
        if (m_outputEnded || m_out < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0)
            return false;
        pollfd p{m_out, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(m_out, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // End of output comes only once every write end is closed, which is why start() closes the
        // parent's copy. An unfinished last line is still handed out.
        if (n <= 0) {
            m_outputEnded = true;
            if (!m_buffer.empty()) {
                line.swap(m_buffer);
                m_buffer.clear();
                return true;
            }
            return false;
        }
        m_buffer.append(chunk, size_t(n));
    }
}

bool ChildProcess::signal(int sig)
{
    // An ended child keeps its pid until collected, so this check prevents signalling a stranger
    // that reuses the number.
    return running() && ::kill(m_pid, sig) == 0;
}

bool ChildProcess::collect(int options)
{
    if (m_exited)
        return true;
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t r = ::wait4(m_pid, &status, options, &m_usage);
    if (r != m_pid)
        return false;
    // The time of collection, not of the exit itself: it is as late as the caller's polling.
    m_exitTime = Clock::now();
    m_exited = true;
    // A program ended by SIGKILL (9) gives 137.
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

bool ChildProcess::wait(Clock::time_point deadline)
{
    // Keeps reading the output meanwhile, so a program that still writes can end. The
    // short sleeps bound how late the exit is seen: 1 ms, small beside what is measured.
    std::string line;
    while (!collect(WNOHANG)) {
        if (Clock::now() >= deadline)
            return false;
        // Once the output has ended, readLine() returns at once, so the loop would spin without
        // the sleep.
        if (!m_outputEnded)
            readLine(line, std::min(deadline, Clock::now() + std::chrono::milliseconds(1)));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void ChildProcess::kill()
{
    if (running()) {
        ::kill(m_pid, SIGKILL);
        // Blocks until the killed child is reaped, leaving no zombie.
        collect(0);
    }
}

double ChildProcess::cpuSeconds() const
{
    const timeval& u = m_usage.ru_utime;
    const timeval& s = m_usage.ru_stime;
    return u.tv_sec + s.tv_sec + (u.tv_usec + s.tv_usec) / 1e6;
}

double ChildProcess::processCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!pid || !std::getline(in, stat))
        return -1;
    // The command name may hold spaces; the fields after it are plain numbers.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Skips ") ", so the first field read is number 3, the state. Fields 14 and 15 count clock
    // ticks: 250 + 50 at 100 a second make 3 s.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15) {
            stime = std::stoull(field);
            break;
        }
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}
