#pragma once

// The heap's head in large pages, made with the C library alone: the launcher makes it before it loads the
// app module (whose loading, the libraries' own start and the font configuration allocate the first megabyte
// or so), and Memory::configureForTheApp() when the app runs without the launcher.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <utility>

namespace foundation::heap_head {

constexpr std::uintptr_t largePage = 2u << 20;

// Marks the whole large pages of the heap's next `bytes` for large pages and returns them, [first, last);
// empty when the system gives none. Blocks from `ownMappingFrom` up get mappings of their own afterwards.
//
// The heap's next bytes rarely begin on a large page: the part before the first whole one would be given
// memory 4 kB at a time, and it is what the start fills first. A block that is never used takes it (only its
// first bytes are written, by the allocator), so that what the start allocates lies in whole large pages. The
// block is kept to the end of the process; it is at most one large page of addresses, of which one small page
// is ever given memory.
inline std::pair<std::uintptr_t, std::uintptr_t> askLargePages(std::size_t bytes, std::size_t ownMappingFrom)
{
    static void* below = nullptr;
    std::pair<std::uintptr_t, std::uintptr_t> asked;
    // The block comes from the heap (it is freed at once and stays mapped while the start keeps what it frees).
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(bytes * 2 + largePage));
    if (void* block = std::malloc(bytes + largePage)) {
        auto first = reinterpret_cast<std::uintptr_t>(block);
        auto begin = (first + largePage - 1) & ~(largePage - 1);
        auto end = (first + bytes + largePage) & ~(largePage - 1);
        std::free(block);
        if (!below && begin - first >= 64) {
            // The freed block went back to the top of the heap, where this one starts again; where it did not,
            // it is of no use and goes back too.
            void* pad = std::malloc(begin - first - 2 * sizeof(std::size_t));
            if (pad == block)
                below = pad;
            else
                std::free(pad);
        }
        if (end > begin && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE) == 0)
            asked = { begin, end };
    }
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingFrom));
    return asked;
}

}
