// Launcher <program> [args...]: starts the program in a session of its own and
// exits without waiting for it. Exit 0 once the program runs (the exec
// succeeded), 1 when it could not be started. The feedback form starts the
// uploader through it, so the upload outlives the application.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: Launcher <program> [args...]\n");
        return 1;
    }

    // The child reports a failed exec through this pipe; a successful exec
    // closes it (close-on-exec), so the parent reads end-of-file.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "Launcher: pipe: %s\n", std::strerror(errno));
        return 1;
    }

    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "Launcher: fork: %s\n", std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        execvp(argv[1], argv + 1);
        const int error = errno;
        ssize_t written;
        do {
            written = write(report[1], &error, sizeof error);
        } while (written < 0 && errno == EINTR);
        _exit(127);
    }

    close(report[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);

    if (got == 0)
        return 0; // the program runs; it is not waited for

    waitpid(child, nullptr, 0);
    std::fprintf(stderr, "Launcher: cannot start %s: %s\n", argv[1], std::strerror(error));
    return 1;
}
