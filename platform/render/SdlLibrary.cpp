#include "platform/render/SdlLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

#include <future>

namespace render {

namespace {

    struct Loaded {
        SdlLibrary library;
        std::string error;
        bool ok { false };
    };

    Loaded loadLibrary()
    {
        Loaded loaded;
        auto library = foundation::DynamicLibrary::open("SDL", { "libSDL2-2.0.so.0", "libSDL2.so" }, loaded.error);
        if (!library)
            return loaded;
#define BRELLISK_SDL_BIND(name)                                                                                        \
    if (!library->bind(loaded.library.name, "SDL_" #name, loaded.error))                                               \
        return loaded;
        BRELLISK_SDL_FUNCTIONS(BRELLISK_SDL_BIND)
#undef BRELLISK_SDL_BIND
        loaded.ok = true;
        return loaded;
    }

}

void SdlLibrary::startLoading()
{
    // Joined at exit at the latest; the loading never waits for anything but the disk.
    static std::future<void> loading = std::async(std::launch::async, [] {
        std::string ignored;
        load(ignored);
    });
}

const SdlLibrary* SdlLibrary::load(std::string& error)
{
    static const Loaded loaded = loadLibrary();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}
