#include "platform/render/SdlLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace render {

namespace {

    constexpr const char* libraryNames[] { "libSDL2-2.0.so.0", "libSDL2.so" };

    struct Loaded {
        SdlLibrary library;
        std::string error;
        bool ok { false };
    };

    Loaded loadLibrary()
    {
        Loaded loaded;
        void* handle = nullptr;
        for (const char* name : libraryNames) {
            handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle)
                break;
        }
        if (!handle) {
            const char* why = ::dlerror();
            loaded.error = std::string("cannot load SDL: ") + (why ? why : "not found");
            return loaded;
        }
#define BRELLISK_SDL_LOOKUP(name)                                                                                      \
    loaded.library.name = reinterpret_cast<decltype(&::SDL_##name)>(::dlsym(handle, "SDL_" #name));                    \
    if (!loaded.library.name) {                                                                                        \
        loaded.error = "cannot load SDL: it has no SDL_" #name;                                                        \
        return loaded;                                                                                                 \
    }
        BRELLISK_SDL_FUNCTIONS(BRELLISK_SDL_LOOKUP)
#undef BRELLISK_SDL_LOOKUP
        loaded.ok = true;
        return loaded;
    }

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
