// Reads any bytes as the user defaults file. The bytes go to a file in a private folder, as the store finds
// them in the app's home; what the store reads is written back and must read back the same.
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path g_folder;

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    // In memory where the system offers it: the store's own writes are flushed to the disk.
    std::error_code error;
    std::string base = std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : "/tmp";
    std::string pattern = base + "/fuzz-user-defaults-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    g_folder = pattern;
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(g_folder, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A damaged file may be kept aside beside the store: every run starts from an empty folder.
    std::error_code error;
    for (auto& entry : std::filesystem::directory_iterator(g_folder, error))
        std::filesystem::remove_all(entry.path(), error);
    auto file = g_folder / "defaults.json";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    // What was read survives a write and a fresh read unchanged.
    foundation::ValueMap read;
    {
        foundation::UserDefaults defaults(file);
        // The keys of a JSON object are what a store can hold; probe a few that the app reads.
        for (const char* key : { "projectId", "is_first", "userId", "", "a" }) {
            if (auto value = defaults.object(key)) {
                read[key] = *value;
                // The loose readers take any stored value.
                (void)defaults.string(key);
                (void)defaults.integer(key);
                (void)defaults.doubleValue(key);
                (void)defaults.boolean(key);
            }
        }
        if (!defaults.synchronize())
            std::abort();
    }
    foundation::UserDefaults again(file);
    for (auto& [key, value] : read) {
        auto back = again.object(key);
        if (!back || *back != value)
            std::abort();
    }
    return 0;
}
