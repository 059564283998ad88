#include "platform/ui/PixbufLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

namespace ui {

namespace {

    struct Loaded {
        PixbufLibrary library;
        std::string error;
        bool ok { false };
    };

    Loaded loadLibrary()
    {
        Loaded loaded;
        auto library = foundation::DynamicLibrary::open(
            "gdk-pixbuf", { "libgdk_pixbuf-2.0.so.0", "libgdk_pixbuf-2.0.so" }, loaded.error);
        if (!library)
            return loaded;
#define BRELLISK_PIXBUF_BIND(name)                                                                                     \
    if (!library->bind(loaded.library.name, "gdk_pixbuf_" #name, loaded.error))                                        \
        return loaded;
        BRELLISK_PIXBUF_FUNCTIONS(BRELLISK_PIXBUF_BIND)
#undef BRELLISK_PIXBUF_BIND
        loaded.ok = true;
        return loaded;
    }

}

const PixbufLibrary* PixbufLibrary::load(std::string& error)
{
    static const Loaded loaded = loadLibrary();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}
