#pragma once

#include <curl/curl.h>
#include <string>

namespace net {

// The libcurl functions the HTTP client calls, each spelt without its "curl_" prefix.
// clang-format off
#define BRELLISK_CURL_FUNCTIONS(X)                                                                              \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_setopt) X(easy_getinfo) X(easy_strerror)                \
    X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle) X(multi_perform)                 \
    X(multi_info_read) X(multi_poll) X(multi_wakeup) X(slist_append) X(slist_free_all)
// clang-format on

// libcurl, loaded (and globally initialised) by the first transfer, on that transfer's thread. libcurl
// brings some two dozen libraries with it (TLS, Kerberos, LDAP, SSH, RTMP, IDN, compression); linked into
// the program they were mapped and relocated at every start, also by runs that never send a request
// (--version, --help) and before the first frame of every other run. Once loaded it stays loaded.
class CurlLibrary {
public:
    // The loaded library, or nullptr with error saying why it cannot be loaded. Safe from any thread.
    static const CurlLibrary* load(std::string& error);

#define BRELLISK_CURL_MEMBER(name) decltype(&::curl_##name) name { nullptr };
    BRELLISK_CURL_FUNCTIONS(BRELLISK_CURL_MEMBER)
#undef BRELLISK_CURL_MEMBER
};

}
