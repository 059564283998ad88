#pragma once

#include "platform/foundation/UserDefaults.h"

#include <atomic>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

// The settings store's writes of a file's bytes fail with `error`, as the system answers them (ENOSPC for a full
// disk), until it is set back to 0; 0 writes as ever. Through the store's write call, so every store (and every file
// it writes) sees it.
inline void setSettingsWriteFault(int error)
{
    static std::atomic<int> fault { 0 };
    fault = error;
    if (error == 0) {
        foundation::UserDefaults::replaceWriteCall(nullptr);
        return;
    }
    foundation::UserDefaults::replaceWriteCall([](int, const void*, size_t) -> ssize_t {
        errno = fault.load();
        return -1;
    });
}

}
