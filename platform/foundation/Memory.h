#pragma once

namespace foundation {

// How the process's allocator treats freed memory.
class Memory {
public:
    // Keeps freed memory mapped for the next allocation, up to a bound, instead of handing it back to the
    // system at once. A large reply is read into many small records and freed again; with the allocator's
    // defaults every such read faults its pages in anew, which costs more than the reading itself. Call it
    // once at start, before any thread is started.
    static void keepFreedMemory();
};

}
