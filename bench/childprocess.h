// One program started by the benchmark, watched until it ends: its standard output read
// line by line, its CPU time while it runs (/proc), and at the end its exit status, CPU
// time and peak memory from wait4. Used from the benchmark's single thread only.
#pragma once

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

class ChildProcess
{
public:
    using Clock = std::chrono::steady_clock;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up in PATH) with its standard output on a pipe and its
    // error output appended to errorLog. False (with errorText()) when it cannot start.
    bool start(const std::vector<std::string>& argv, const std::string& errorLog);

    // The next line of the program's output, without the newline. False when none came
    // before the deadline or the output ended.
    bool readLine(std::string& line, Clock::time_point deadline);
    // Reads and drops output until the deadline, so the program never blocks on a full
    // pipe; each line is handed to onLine.
    template <class F>
    void drainUntil(Clock::time_point deadline, F onLine)
    {
        std::string line;
        while (Clock::now() < deadline) {
            if (readLine(line, deadline))
                onLine(line);
            else if (m_outputEnded)
                return;
        }
    }

    bool signal(int sig);
    // Waits for the end; false when it is still running at the deadline.
    bool wait(Clock::time_point deadline);
    // Ends the program (SIGKILL) when it still runs, and collects it.
    void kill();

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0 && !m_exited; }
    bool exited() const { return m_exited; }
    bool outputEnded() const { return m_outputEnded; }
    Clock::time_point exitTime() const { return m_exitTime; }
    // Exit code, or 128 + signal when a signal ended it.
    int exitCode() const { return m_exitCode; }
    const std::string& errorText() const { return m_error; }

    // From wait4, once exited: user + system seconds and peak resident memory.
    double cpuSeconds() const;
    long peakKilobytes() const { return m_usage.ru_maxrss; }

    // CPU seconds of any running process, from /proc/<pid>/stat; -1 when unreadable.
    static double processCpuSeconds(pid_t pid);

private:
    bool collect(int options);

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_outputEnded = false;
    bool m_exited = false;
    int m_exitCode = -1;
    rusage m_usage{};
    Clock::time_point m_exitTime;
    std::string m_error;
};
