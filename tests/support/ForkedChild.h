#pragma once

#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `body` in a child process, for a test that makes it meet a fault the test
// process itself must not (an address-space limit, an uncaught exception), and
// returns what `body` returned (0 to 255), or -1 when a signal ended the child.
// The child never returns into Qt Test, whatever `body` throws (that is 254), and
// ends on a crash as any program does: Qt Test's crash handlers would wait there
// for a watchdog thread the child does not have.
template <typename Body> int inChild(Body body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        for (const int crash : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            std::signal(crash, SIG_DFL);
        int code = 254;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// inChild, with what the child writes on standard error kept in `written`.
template <typename Body> int inChildKeepingStderr(std::string &written, Body body) {
    int ends[2];
    if (pipe(ends) != 0)
        return -2;
    const int code = inChild([&] {
        dup2(ends[1], STDERR_FILENO);
        return body();
    });
    ::close(ends[1]);
    char buffer[512];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        written.append(buffer, size_t(n));
    ::close(ends[0]);
    return code;
}

// Limits the process's address space to what it maps now and `headroom` bytes
// more, as `ulimit -v` would.
inline void limitAddressSpace(rlim_t headroom) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit both{limit, limit};
    setrlimit(RLIMIT_AS, &both);
}
