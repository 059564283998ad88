#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

namespace foundation {

// How the process's allocator treats freed memory.
class Memory {
public:
    // The allocator as the app runs it; call once at start, before any thread is started.
    // While the app starts, the head of the heap (largeHeapBytes) asks the system for large (2 MB) pages: a
    // starting app puts its surfaces, decoded pictures and font data there, and each 4 kB page first touched
    // is a fault of its own; the thousands of them were a fifth of start-up. The head stays mapped until the
    // start is over (keptWhileStarting), and blocks that the free head cannot hold get mappings of their own.
    static void configureForTheApp();
    // The head's large pages, [first, last), when the launcher asked them before the app was loaded:
    // configureForTheApp() then asks none of its own, and startIsOver() ends these. Before configureForTheApp().
    static void largePagesAskedBefore(std::uintptr_t first, std::uintptr_t last);
    // The start is over, its first frame shown: from now on the head asks no large pages (whole ones would
    // keep freed memory resident), freed memory is kept mapped only up to a few megabytes at the top of the
    // heap (a large reply is read into many small records and freed again, and with no slack at all every
    // such read would fault its pages in anew), and what the start freed goes back a moment later. Blocks
    // from a megabyte up (a full-screen surface, a large decoded picture) get mappings of their own, handed
    // back to the system as soon as they are freed. Main thread; only the first call after
    // configureForTheApp() does anything.
    static void startIsOver();
    static constexpr std::size_t largeHeapBytes { 16u << 20 };
    static constexpr std::size_t keptWhileStarting { 2 * largeHeapBytes };
    static constexpr std::size_t keptAtTheTop { 4u << 20 };
    static constexpr std::size_t ownMappingFrom { 1u << 20 };
    // Whether configureForTheApp() has run and startIsOver() has not since, for tests.
    static bool starting();
    // The whole large pages of the head asked for at start, [first, last); empty when none were. For tests.
    static std::pair<std::uintptr_t, std::uintptr_t> largePagesAsked();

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
