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
    // Refused: the service answered, readably, that it did not do what was asked (a photo's registration not
    // taken). Other: no reply came, for another reason of the network than these two (a connection reset).
    enum class Kind { CannotConnect, TimedOut, BadStatus, BadContentType, Other, Unreadable, Refused };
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
    // A client of a service of its own (the door service, a payment platform) hands the failure to its caller,
    // which says it through a RequestFailure of its own choosing: nothing is said or counted here.
    static RequestFailure passOn(Handler handler);

    // Called by a page's handler (said) for a request that a newer one of the same page replaced: only the newest
    // request says what shows, and it says its own failure, so this one is logged with why and counted as quiet,
    // not told.
    static void superseded(const std::string& why);

    // The same failure, with first run before it says anything (an overlay's hiding, say).
    RequestFailure after(std::function<void()> first) &&;

    void operator()(const RequestError& error) const;
    explicit operator bool() const { return true; }

    // The number of failures that reached a resident (a toast by the road, or handed to a page that says it)
    // and the number kept quiet, since the program started; the walks check that a failed road was told.
    static long toldCount();
    static long quietCount();

    // For the tests: once a failure handed to a page has been handled and the key window laid out (again on the
    // main loop's next turn, for a page still coming on screen), a toast, an alert, a failure view, a failed
    // footer, a web page's failure or the failure's text must show; silent is told of each failure that showed
    // nothing. An empty function ends the checking.
    static void checkSaidFailures(std::function<void(const std::string& what)> silent);
    // Whether the key window now says a failure: a failure view that is not only asking ("正在加载..."), a failed
    // page footer, a web page's failure, an alert of the app's own, or a text that holds failureText(error).
    static bool failureShown(const RequestError& error);

private:
    enum class Way { Toast, Said, Quiet, PassOn };
    RequestFailure(Way way, std::string text, Handler handler)
        : m_way(way)
        , m_text(std::move(text))
        , m_handler(std::move(handler))
    {
    }

    // Says the failure in the chosen way and runs the handler.
    void tell(const RequestError& error) const;

    Way m_way;
    std::string m_text; // the network text of a toast, or why a quiet failure is quiet
    Handler m_handler;
    std::function<void()> m_first;
};
