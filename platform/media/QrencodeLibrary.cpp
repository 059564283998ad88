/*
 * Fills a QrencodeLibrary with libqrencode's function pointers, either from symbols linked into
 * the program or by opening the shared library and binding each name. load hands the fill function
 * to foundation::loadOnce.
 */
#include "platform/media/QrencodeLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

namespace media {

namespace {

    bool fill(QrencodeLibrary& qrencode, std::string& error)
    {
#if defined(BRELLISK_LINKED_LIBRARIES)
        // Sanitizer builds link libqrencode at start, as they do libcurl (see CurlLibrary.cpp).
#    define BRELLISK_QRENCODE_LINK(name) qrencode.name = &::name;
        BRELLISK_QRENCODE_FUNCTIONS(BRELLISK_QRENCODE_LINK)
#    undef BRELLISK_QRENCODE_LINK
        (void)error;
#else
        // The names are tried in the order given: the versioned file first, then the unversioned
        // one.
        auto library = foundation::DynamicLibrary::open("libqrencode", { "libqrencode.so.4", "libqrencode.so" }, error);
        if (!library)
            return false;
// The first name that fails to bind ends fill with false, leaving error as bind set it.
#    define BRELLISK_QRENCODE_BIND(name)                                                                               \
        if (!library->bind(qrencode.name, #name, error))                                                               \
            return false;
        BRELLISK_QRENCODE_FUNCTIONS(BRELLISK_QRENCODE_BIND)
#    undef BRELLISK_QRENCODE_BIND
#endif
        return true;
    }

}

const QrencodeLibrary* QrencodeLibrary::load(std::string& error)
{
    return foundation::loadOnce<QrencodeLibrary>(fill, error);
}

}
