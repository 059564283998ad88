#pragma once

#include <string>

namespace web {

class WebView;

enum class NavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// Why a page did not load.
struct WebError {
    enum Code {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotConnectToHost = -1004,
        // An error status (400 and up).
        BadServerResponse = -1011,
        // A page with nothing in it.
        ZeroByteResource = -1014,
        // A reply that is no page (plain text, say).
        CannotParseResponse = -1017,
        CannotDecodeContentData = -1016,
        TooManyRedirects = -1007,
        FileDoesNotExist = -1100,
        NoPermissionsToReadFile = -1102,
        DataLengthExceedsMaximum = -1103,
    };
    int code { Unknown };
    std::string message;
    std::string url;

    // True when no reply came (nothing answered, or not in time); false when the server answered, but with no page.
    bool networkFailed() const { return code == CannotConnectToHost || code == TimedOut || code == Unknown; }
};

// The web view's delegate; held without ownership. Every call arrives on the main thread.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    // Asked before every navigation to a URL (not for HTML strings); false keeps the current page.
    virtual bool shouldStartLoadWithRequest(WebView&, const std::string& url, NavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) { }
    virtual void webViewDidFinishLoad(WebView&) { }
    virtual void didFailLoadWithError(WebView&, const WebError&) { }
};

}
