/*
 * Opens SDL at run time and binds each listed function to its "SDL_" symbol, so the program starts
 * without mapping SDL's display and audio libraries.
 */
#include "platform/render/SdlLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

#include <future>

namespace render {

namespace {

    bool fill(SdlLibrary& sdl, std::string& error)
    {
        auto library = foundation::DynamicLibrary::open("SDL", { "libSDL2-2.0.so.0", "libSDL2.so" }, error);
        if (!library)
            return false;
// Expanded once per listed function; the first bind that fails returns false and leaves its reason
// in error.
#define BRELLISK_SDL_BIND(name)                                                                                        \
    if (!library->bind(sdl.name, "SDL_" #name, error))                                                                 \
        return false;
        BRELLISK_SDL_FUNCTIONS(BRELLISK_SDL_BIND)
#undef BRELLISK_SDL_BIND
        return true;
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

const SdlLibrary* SdlLibrary::load(std::string& error) { return foundation::loadOnce<SdlLibrary>(fill, error); }

}
