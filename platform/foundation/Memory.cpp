#include "platform/foundation/Memory.h"

#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <vector>

namespace foundation {

namespace {

std::size_t givenBack = 0;
std::weak_ptr<Timer> pendingGiveBack;
std::mutex lettingGoMutex;
std::vector<std::function<void()>> lettingGo;

}

void Memory::configureForTheApp()
{
    // One heap for every thread: a thread's heap of its own (a picture decoded, a reply read) would hold its
    // freed pages apart from the others'.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptAtTheTop));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(ownMappingFrom));
}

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
