#include "platform/foundation/Memory.h"

#include "platform/foundation/HeapHead.h"
#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <utility>
#include <sys/mman.h>
#include <vector>

namespace foundation {

namespace {

std::size_t givenBack = 0;
bool isStarting = false;
std::pair<std::uintptr_t, std::uintptr_t> largePages;
std::pair<std::uintptr_t, std::uintptr_t> askedBefore;
std::weak_ptr<Timer> pendingGiveBack;
std::mutex lettingGoMutex;
std::vector<std::function<void()>> lettingGo;

}

void Memory::configureForTheApp()
{
    // One heap for every thread: a thread's heap of its own (a picture decoded, a reply read) would hold its
    // freed pages apart from the others', and be given memory page by page.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptWhileStarting));
    // The head's large pages, unless the launcher asked them before it loaded the app (see HeapHead.h).
    if (askedBefore.second > askedBefore.first) {
        largePages = std::exchange(askedBefore, {});
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingFrom));
    } else {
        largePages = heap_head::askLargePages(largeHeapBytes, ownMappingFrom);
    }
    isStarting = true;
}

void Memory::startIsOver()
{
    using namespace std::chrono_literals;
    if (!isStarting)
        return;
    isStarting = false;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptAtTheTop));
    // A part of the head the heap has given back since is skipped by the system.
    if (auto [begin, end] = largePages; end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_NOHUGEPAGE);
    // What the start freed goes back once its first replies have been read. Whole large pages the frees left
    // partly used are split by it, and the head asks no new ones.
    RunLoop::main().scheduleTimer(500ms, false, [](Timer&) { malloc_trim(0); });
}

void Memory::largePagesAskedBefore(std::uintptr_t first, std::uintptr_t last)
{
    askedBefore = { first, last };
}

bool Memory::starting() { return isStarting; }

std::pair<std::uintptr_t, std::uintptr_t> Memory::largePagesAsked() { return largePages; }

void Memory::giveBackFreed()
{
    malloc_trim(0);
    ++givenBack;
}

void Memory::giveBackFreedSoon()
{
    using namespace std::chrono_literals;
    if (auto pending = pendingGiveBack.lock())
        pending->invalidate();
    // The page left is released once its last callbacks have run; a moment later, so is what it held.
    pendingGiveBack = RunLoop::main().scheduleTimer(500ms, false, [](Timer&) {
        std::vector<std::function<void()>> letGo;
        {
            std::lock_guard lock(lettingGoMutex);
            letGo = lettingGo;
        }
        for (auto& let : letGo)
            let();
        giveBackFreed();
    });
}

void Memory::onGivingBack(std::function<void()> letGo)
{
    std::lock_guard lock(lettingGoMutex);
    lettingGo.push_back(std::move(letGo));
}

std::size_t Memory::givenBackCount() { return givenBack; }

}
