#pragma once

#include <cstddef>

namespace foundation {

// How the process's allocator treats freed memory.
class Memory {
public:
    // Keeps freed memory mapped for the next allocation, up to a bound, instead of handing it back to the
    // system at once. A large reply is read into many small records and freed again; with the allocator's
    // defaults every such read faults its pages in anew, which costs more than the reading itself. Call it
    // once at start, before any thread is started.
    static void keepFreedMemory();

    // Asks the system for large (2 MB) pages for the first part of the heap, where a starting app puts its
    // surfaces, decoded pictures and font data: each 4 kB page first touched is a fault of its own, and the
    // thousands of them were a fifth of start-up. Every thread allocates from this heap from then on: a
    // thread's heap of its own (a picture decoded, a reply read) would be given memory page by page again.
    // Call it after keepFreedMemory(), which keeps that part mapped, before any thread is started; where the
    // system gives no large pages only the sharing changes.
    static void useLargePagesForTheHeap();
    static constexpr std::size_t largeHeapBytes { 16u << 20 };
};

}
