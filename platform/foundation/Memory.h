#pragma once

#include <cstddef>
#include <functional>

namespace foundation {

// How the process's allocator treats freed memory.
class Memory {
public:
    // The allocator as the app runs it; call once at start, before any thread is started.
    // Freed memory is kept mapped for the next allocation up to a few megabytes at the top of the heap: a large
    // reply is read into many small records and freed again, and with no slack at all every such read would
    // fault its pages in anew. Blocks from a megabyte up (a full-screen surface, a large decoded picture) get
    // mappings of their own, handed back to the system as soon as they are freed.
    static void configureForTheApp();
    static constexpr std::size_t keptAtTheTop { 4u << 20 };
    static constexpr std::size_t ownMappingFrom { 1u << 20 };

    // Hands every freed page back to the system now: the heap's free blocks, wherever they lie. Cheap enough
    // for a resident's pause, not for every frame.
    static void giveBackFreed();
    // The same, once, a moment after the last call: when a page has been left and what it held is gone.
    // Main thread only.
    static void giveBackFreedSoon();
    // Something to let go of just before giveBackFreedSoon() hands freed memory back: a cache of what the
    // screen no longer shows. Runs on the main thread; may be added from any thread.
    static void onGivingBack(std::function<void()> letGo);
    // Times giveBackFreed() has run, for tests.
    static std::size_t givenBackCount();
};

}
