// How the app's allocator is set while it starts and once its start is over.
#include "platform/foundation/Memory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The flags the system keeps for the mapping that holds address, as /proc/self/smaps lists them ("hg": it asks
// large pages, "nh": it asks none); empty when nothing is mapped there.
std::string mappingFlags(std::uintptr_t address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool holds = false;
    while (std::getline(smaps, line)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2) {
            holds = begin <= address && address < end;
            continue;
        }
        if (holds && line.starts_with("VmFlags:"))
            return line.substr(8) + " ";
    }
    return {};
}

bool asksLargePages(std::uintptr_t address) { return mappingFlags(address).find(" hg ") != std::string::npos; }

bool asksNoLargePages(std::uintptr_t address) { return mappingFlags(address).find(" nh ") != std::string::npos; }

TEST(MemoryTest, TheHeapsHeadAsksLargePagesWhileTheAppStartsAndNoneOnceItHasStarted)
{
    using foundation::Memory;
    constexpr std::uintptr_t largePage = 2u << 20;
    Memory::configureForTheApp();
    EXPECT_TRUE(Memory::starting());
    auto [begin, end] = Memory::largePagesAsked();
    if (begin == end && !std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "this system gives no large pages";
    // Every whole large page of the head, the start's surfaces, pictures and fonts.
    EXPECT_GE(end - begin, Memory::largeHeapBytes - largePage);
    EXPECT_TRUE(asksLargePages(begin)) << mappingFlags(begin);
    EXPECT_TRUE(asksLargePages(end - 1)) << mappingFlags(end - 1);

    Memory::startIsOver();
    EXPECT_FALSE(Memory::starting());
    // Whole large pages would keep what a resident's session frees resident.
    for (auto address : { begin, begin + (end - begin) / 2, end - 1 }) {
        EXPECT_FALSE(asksLargePages(address)) << mappingFlags(address);
        EXPECT_TRUE(asksNoLargePages(address)) << mappingFlags(address);
    }

    Memory::startIsOver();
    EXPECT_FALSE(Memory::starting()) << "a later call changes nothing";
}

}
