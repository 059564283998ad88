/*
 * Fills a PixbufLibrary's function pointers once and hands the table out through
 * foundation::loadOnce. Depending on the build, each function listed in BRELLISK_PIXBUF_FUNCTIONS
 * is taken either from the gdk-pixbuf symbols linked into the program, or from the shared library
 * opened at run time under either of two names.
 */
#include "platform/ui/PixbufLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

namespace ui {

namespace {

    bool fill(PixbufLibrary& gdk, std::string& error)
    {
#if defined(BRELLISK_LINKED_LIBRARIES)
        // Sanitizer builds link gdk-pixbuf at start (see CurlLibrary.cpp).
        (void)error;
// Each listed name becomes an assignment of the linked gdk_pixbuf_ function's address, so this
// branch cannot fail.
#define BRELLISK_PIXBUF_LINK(name) gdk.name = &::gdk_pixbuf_##name;
        BRELLISK_PIXBUF_FUNCTIONS(BRELLISK_PIXBUF_LINK)
#undef BRELLISK_PIXBUF_LINK
#else
        auto library = foundation::DynamicLibrary::open(
            "gdk-pixbuf", { "libgdk_pixbuf-2.0.so.0", "libgdk_pixbuf-2.0.so" }, error);
        // When neither library name opens, the fill stops with false and error as the open call
        // left it.
        if (!library)
            return false;
// The first symbol that does not bind stops the fill with false, so a half-bound table is never
// returned as success.
#define BRELLISK_PIXBUF_BIND(name)                                                                                     \
    if (!library->bind(gdk.name, "gdk_pixbuf_" #name, error))                                                          \
        return false;
        BRELLISK_PIXBUF_FUNCTIONS(BRELLISK_PIXBUF_BIND)
#undef BRELLISK_PIXBUF_BIND
#endif
        return true;
    }

}

const PixbufLibrary* PixbufLibrary::load(std::string& error)
{
    return foundation::loadOnce<PixbufLibrary>(fill, error);
}

}
