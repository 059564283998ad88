/*
 * Fills a CryptoLibrary table with every function named in the BRELLISK_CRYPTO_FUNCTIONS list. It
 * either takes each linked symbol's address or opens libcrypto at run time and looks each name up.
 * loadOnce runs the fill a single time, so the three accessors differ only in how they report a
 * failure: through the error string, through a log line, or by throwing.
 */
#include "platform/foundation/CryptoLibrary.h"

#include "platform/foundation/DynamicLibrary.h"
#include "platform/foundation/Log.h"

#include <stdexcept>

namespace foundation {

namespace {

    bool fill(CryptoLibrary& crypto, std::string& error)
    {
#if defined(BRELLISK_LINKED_LIBRARIES)
        // Sanitizer builds link libcrypto at start, as they do libcurl: clang 14's LeakSanitizer crashes at
        // exit while it scans the thread-local storage of a library opened once threads were running.
#    pragma GCC diagnostic push
#    pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#    define BRELLISK_CRYPTO_LINK(name) crypto.name = &::name;
        BRELLISK_CRYPTO_FUNCTIONS(BRELLISK_CRYPTO_LINK)
#    undef BRELLISK_CRYPTO_LINK
#    pragma GCC diagnostic pop
        (void)error;
#else
        // Tries the versioned name first, then the unversioned one; the first that opens is used.
        auto library = DynamicLibrary::open("libcrypto", { "libcrypto.so.3", "libcrypto.so" }, error);
        if (!library)
            return false;
#    define BRELLISK_CRYPTO_BIND(name)                                                                                 \
        if (!library->bind(crypto.name, #name, error))                                                                 \
            return false;
        // Stops at the first name the library lacks. The partly filled table is never handed out,
        // because loadOnce answers nullptr with the same error on every later call.
        BRELLISK_CRYPTO_FUNCTIONS(BRELLISK_CRYPTO_BIND)
#    undef BRELLISK_CRYPTO_BIND
#endif
        return true;
    }

}

const CryptoLibrary* CryptoLibrary::load(std::string& error) { return loadOnce<CryptoLibrary>(fill, error); }

const CryptoLibrary* CryptoLibrary::loadOrLog(const std::string& who)
{
    std::string error;
    const auto* crypto = load(error);
    if (!crypto)
        Log::error(who + ": " + error);
    return crypto;
}

const CryptoLibrary& CryptoLibrary::loaded()
{
    std::string error;
    // The error text from a failed load becomes the exception's message.
    if (const auto* crypto = load(error))
        return *crypto;
    throw std::runtime_error(error);
}

}
