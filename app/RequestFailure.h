#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

// Why a request produced no result for its success callback.
struct RequestError {
    // Unreadable: the reply came but is not UTF-8 text, is empty, nests past foundation::TextBounds::maxNesting,
    // is past the size cap, or, asked for records or the root's text, is not an XML document the readers read
    // (not XML, unfinished, or declaring a document type); asked of a reader, the reader found no record in it.
    enum class Kind { CannotConnect, TimedOut, BadStatus, BadContentType, Other, Unreadable };
    Kind kind { Kind::Other };
    long status { 0 }; // the reply's status, when there was a reply
    std::string message;

    // True when no reply came at all (the network failed); false when the service answered, but wrongly.
    bool networkFailed() const;
};

// The failure text of a request that did not come: the page's network text when the network failed, and
// kServiceFailureText when the service answered with an error or with something that is no answer.
inline constexpr const char* kNoNetworkText = "无法连接到网络，请检查网络后重试";
inline constexpr const char* kServiceFailureText = "服务返回有误，请稍后重试";
std::string failureText(const RequestError& error, std::string_view networkText = kNoNetworkText);

// What a failed request says to the resident, chosen where the request is made. There is no way to make one
// that says nothing without naming why: the road toasts the failure text, or the page says it itself (its
// failure view, an alert, its own toast), or the road is one no resident waits on and the failure is logged
// with the reason.
class RequestFailure {
public:
    using Handler = std::function<void(const RequestError&)>;

    // The road shows failureText(error) as a toast, then runs the page's own clean-up, if any.
    static RequestFailure toast(Handler then = {});
    // The same with the page's own network text ("网络开小差了", say).
    static RequestFailure toast(std::string networkText, Handler then = {});
    // The page says the failure itself: handler must tell the resident (an empty block fails the build check).
    static RequestFailure said(Handler handler);
    // No resident waits on this road (a usage log, a refresh of what stays shown): the failure is logged with
    // why, and then runs, if given.
    static RequestFailure quiet(std::string why, Handler then = {});

    void operator()(const RequestError& error) const;
    explicit operator bool() const { return true; }

    // The number of failures that reached a resident (a toast by the road, or handed to a page that says it)
    // and the number kept quiet, since the program started; the walks check that a failed road was told.
    static long toldCount();
    static long quietCount();

private:
    enum class Way { Toast, Said, Quiet };
    RequestFailure(Way way, std::string text, Handler handler)
        : m_way(way)
        , m_text(std::move(text))
        , m_handler(std::move(handler))
    {
    }

    Way m_way;
    std::string m_text; // the network text of a toast, or why a quiet failure is quiet
    Handler m_handler;
};
