// Reads any bytes as the settings file. The bytes go to an anonymous in-memory file, so nothing is left
// on disk and Settings::loadFile reads them as it reads a real file.
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int g_file { -1 };

// Keys the app reads, and keys that only a malformed line could produce.
const char* const kKeys[] = { "app_server_base", "sms_password", "network_status", "a", "#", "=", "" };

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    g_file = memfd_create("settings", 0);
    if (g_file < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    auto& settings = foundation::Settings::shared();
    // Any readable file loads: a malformed line is skipped, never a reason to refuse the file.
    if (!settings.loadFile("/proc/self/fd/" + std::to_string(g_file)))
        std::abort();
    for (auto* key : kKeys) {
        auto value = settings.get(key);
        if (!value || value->empty())
            continue;
        // Values are whole lines trimmed at both ends.
        if (value->find('\n') != std::string::npos || isSpace(value->front()) || isSpace(value->back()))
            std::abort();
    }
    return 0;
}
