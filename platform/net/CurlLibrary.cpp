#include "platform/net/CurlLibrary.h"

#include "platform/foundation/DynamicLibrary.h"

namespace net {

namespace {

    bool fill(CurlLibrary& curl, std::string& error)
    {
#if defined(BRELLISK_LINKED_LIBRARIES)
        // Sanitizer builds link libcurl at start: clang 14's LeakSanitizer crashes at exit while it scans
        // the thread-local storage of a library that was opened once threads were running.
#define BRELLISK_CURL_LINK(name) curl.name = &::curl_##name;
        BRELLISK_CURL_FUNCTIONS(BRELLISK_CURL_LINK)
#undef BRELLISK_CURL_LINK
#else
        // The OpenSSL build first: the program already maps its libcrypto.
        auto library = foundation::DynamicLibrary::open(
            "libcurl", { "libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so" }, error);
        if (!library)
            return false;
#define BRELLISK_CURL_BIND(name)                                                                                       \
    if (!library->bind(curl.name, "curl_" #name, error))                                                               \
        return false;
        BRELLISK_CURL_FUNCTIONS(BRELLISK_CURL_BIND)
#undef BRELLISK_CURL_BIND
#endif
        if (CURLcode code = curl.global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            error = std::string("curl_global_init failed: ") + curl.easy_strerror(code);
            return false;
        }
        return true;
    }

}

const CurlLibrary* CurlLibrary::load(std::string& error) { return foundation::loadOnce<CurlLibrary>(fill, error); }

}
