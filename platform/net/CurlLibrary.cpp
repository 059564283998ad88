#include "platform/net/CurlLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

namespace net {

namespace {

    struct Loaded {
        CurlLibrary library;
        std::string error;
        bool ok { false };
    };

    Loaded loadLibrary()
    {
        Loaded loaded;
        // The OpenSSL build first: the program already maps its libcrypto.
        auto library = foundation::DynamicLibrary::open(
            "libcurl", { "libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so" }, loaded.error);
        if (!library)
            return loaded;
#define BRELLISK_CURL_BIND(name)                                                                                       \
    if (!library->bind(loaded.library.name, "curl_" #name, loaded.error))                                              \
        return loaded;
        BRELLISK_CURL_FUNCTIONS(BRELLISK_CURL_BIND)
#undef BRELLISK_CURL_BIND
        if (CURLcode code = loaded.library.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            loaded.error = std::string("curl_global_init failed: ") + loaded.library.easy_strerror(code);
            return loaded;
        }
        loaded.ok = true;
        return loaded;
    }

}

const CurlLibrary* CurlLibrary::load(std::string& error)
{
    // A function-local static: the first caller loads, callers meanwhile wait for it.
    static const Loaded loaded = loadLibrary();
    if (!loaded.ok) {
        error = loaded.error;
        return nullptr;
    }
    return &loaded.library;
}

}
