#include "platform/foundation/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

namespace foundation {

void Memory::keepFreedMemory()
{
    // Up to 256 MB freed at the top of the heap stays mapped, and blocks below 32 MB come from the heap
    // rather than from mappings of their own (which are unmapped on every free).
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

void Memory::useLargePagesForTheHeap()
{
    mallopt(M_ARENA_MAX, 1);
    // The heap grows to the size asked (the block is freed at once and stays mapped, as above) and the whole
    // 2 MB pages inside it are marked for large pages. Only pages touched are ever given memory.
    constexpr uintptr_t largePage = 2u << 20;
    void* block = std::malloc(largeHeapBytes);
    if (!block)
        return;
    auto begin = (reinterpret_cast<uintptr_t>(block) + largePage - 1) & ~(largePage - 1);
    auto end = (reinterpret_cast<uintptr_t>(block) + largeHeapBytes) & ~(largePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
}

}
