// A stand-in for the game in the harness check (harness_standins.py): the real
// game, built from its own main.cpp, but every way it ends is a crash (SIGABRT,
// exit status 134): returning from main or exit(), _exit() (the program is linked
// with --wrap=_exit), and SIGTERM. Every end-to-end test that ends the game must
// fail against it, as it must against a game that crashes when it is closed.

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace {

[[noreturn]] void crash() {
    const rlimit noCore{0, 0}; // a crash on purpose leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}

void crashOnSignal(int) {
    crash();
}

const bool crashesWhenItEnds = [] {
    std::atexit([] { crash(); });
    std::signal(SIGTERM, crashOnSignal);
    return true;
}();

} // namespace

extern "C" [[noreturn]] void __wrap__exit(int) {
    crash();
}
