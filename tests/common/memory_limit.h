// Caps this process's address space at what it uses now plus `extra` bytes,
// for a forked child that must show it runs in bounded memory: past the cap an
// allocation fails (bad_alloc, or a crash) instead of the machine swapping.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace pd::testing {

inline bool CapAddressSpace(size_t extra) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    if (pages <= 0) return false;
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + extra;
    rlimit lim{cap, cap};
    return setrlimit(RLIMIT_AS, &lim) == 0;
}

}  // namespace pd::testing
