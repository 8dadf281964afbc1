#pragma once

#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

// Limits the process's address space to what it maps now and `headroom` bytes
// more, as `ulimit -v` would: for a child forked to meet memory running short.
inline void limitAddressSpace(rlim_t headroom) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit both{limit, limit};
    setrlimit(RLIMIT_AS, &both);
}
