#include "MemoryShort.h"

#include <sys/mman.h>

namespace morvane {

bool memoryShort(std::size_t bytes) {
    // Mapped and given back untouched: it costs no page, only the question.
    void *probe = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return true;
    munmap(probe, bytes);
    return false;
}

} // namespace morvane
