/*
 * Carries out the way of telling a failure that was chosen where the request is made, and counts
 * what reached the resident. A factory builds the RequestFailure, after may add a step that runs
 * first, and calling it runs that step, then tell, which says the failure and runs the handler.
 * While a said handler runs, superseded may move the failure from told to quiet. With
 * checkSaidFailures set, a said failure is then looked for in the key window, right away and again
 * once no request is in flight. The counters and flags here are file-wide state shared by every
 * instance.
 */
#include "app/RequestFailure.h"

#include "app/AppToast.h"
#include "app/Common.h"
#include "app/WMAlertView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"

#include <algorithm>
#include <stdexcept>

namespace {
long toldFailures = 0;
long quietFailures = 0;
// Empty means no checking is done; checkSaidFailures sets or clears it.
std::function<void(const std::string&)> silentFailures;
// Set while a page's handler runs, once the handler calls superseded().
bool supersededFailure = false;
// True only while tell runs a said handler; superseded ignores calls made outside one.
bool inSaidHandler = false;

// The text a list shows while it asks, in the view that later says its failure.
constexpr const char* kAskingText = "正在加载...";

// A view counts as shown only if it and every ancestor are unhidden and have an alpha above 0.01.
bool shown(const ui::View& view)
{
    for (const ui::View* each = &view; each; each = each->superview().get())
        if (each->isHidden() || each->alpha() <= 0.01)
            return false;
    return true;
}

// A depth-first search of the view tree. A hidden or nearly transparent view prunes its whole
// subtree.
bool saysFailure(const ui::View& view, const std::vector<std::string>& texts)
{
    if (view.isHidden() || view.alpha() <= 0.01)
        return false;
    if (auto* failure = dynamic_cast<const ui::LoadFailureView*>(&view)) {
        auto text = failure->text();
        // A failure view whose text still holds the asking text is still loading, so it does not
        // count.
        if (!text.empty() && text.find(kAskingText) == std::string::npos)
            return true;
    }
    // Any visible WMAlertView counts, whatever its text says.
    if (dynamic_cast<const WMAlertView*>(&view))
        return true;
    if (auto* footer = dynamic_cast<const ui::LoadMoreFooter*>(&view); footer && footer->hasFailed())
        return true;
    if (auto* web = dynamic_cast<const web::WebView*>(&view); web && web->isShowingFailure())
        return true;
    // A label matches when its text contains any of the given texts as a substring.
    if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
        for (auto& text : texts)
            if (label->text().find(text) != std::string::npos)
                return true;
    }
    for (auto& subview : view.subviews())
        if (saysFailure(*subview, texts))
            return true;
    return false;
}
}

bool RequestError::networkFailed() const
{
    // BadStatus, BadContentType, Unreadable and Refused mean the service answered, so failureText
    // gives them kServiceFailureText.
    return kind == Kind::CannotConnect || kind == Kind::TimedOut || kind == Kind::Other;
}

std::string failureText(const RequestError& error, std::string_view networkText)
{
    return error.networkFailed() ? std::string(networkText) : std::string(kServiceFailureText);
}

RequestFailure RequestFailure::toast(Handler then)
{
    return RequestFailure(Way::Toast, kNoNetworkText, std::move(then));
}

RequestFailure RequestFailure::toast(std::string networkText, Handler then)
{
    return RequestFailure(Way::Toast, std::move(networkText), std::move(then));
}

RequestFailure RequestFailure::said(Handler handler)
{
    // An empty handler throws here, when the failure is chosen, instead of staying silent later
    // when a request fails.
    if (!handler)
        throw std::invalid_argument("a failure said by the page needs the page's handler");
    return RequestFailure(Way::Said, {}, std::move(handler));
}

RequestFailure RequestFailure::quiet(std::string why, Handler then)
{
    if (why.empty())
        throw std::invalid_argument("a quiet failure names why no one is told");
    return RequestFailure(Way::Quiet, std::move(why), std::move(then));
}

RequestFailure RequestFailure::passOn(Handler handler)
{
    if (!handler)
        throw std::invalid_argument("a failure passed on needs the caller's handler");
    return RequestFailure(Way::PassOn, {}, std::move(handler));
}

// Each call wraps the earlier step, so x.after(a).after(b) runs a and then b.
RequestFailure RequestFailure::after(std::function<void()> first) &&
{
    auto before = std::move(m_first);
    m_first = [before = std::move(before), first = std::move(first)] {
        if (before)
            before();
        if (first)
            first();
    };
    return std::move(*this);
}

void RequestFailure::tell(const RequestError& error) const
{
    switch (m_way) {
    case Way::Toast:
        ++toldFailures;
        Common::showBottomToast(failureText(error, m_text));
        break;
    case Way::Said:
        // A said failure is counted as told before the handler runs; showing it is the handler's
        // job.
        ++toldFailures;
        break;
    case Way::Quiet:
        ++quietFailures;
        foundation::Log::info("a failure no one waits on (" + m_text + "): " + error.message);
        break;
    case Way::PassOn:
        // A passed-on failure counts nothing here; the caller's own RequestFailure does the
        // counting.
        break;
    }
    if (!m_handler)
        return;
    if (m_way != Way::Said) {
        m_handler(error);
        return;
    }
    // The flag is reset before each said handler, so a superseded call made during an earlier
    // handler does not carry over.
    supersededFailure = false;
    inSaidHandler = true;
    m_handler(error);
    inSaidHandler = false;
}

void RequestFailure::superseded(const std::string& why)
{
    // Only the first call during a handler changes the counters. For example, told 5 and quiet 2
    // become 4 and 3 once, not twice.
    if (!inSaidHandler || supersededFailure)
        return;
    supersededFailure = true;
    --toldFailures;
    ++quietFailures;
    foundation::Log::info("a failure of a request a newer one replaced (" + why + ")");
}

void RequestFailure::operator()(const RequestError& error) const
{
    // The first step, such as hiding an overlay, runs before the failure is said, whatever the
    // way.
    if (m_first)
        m_first();
    if (m_way != Way::Said || !silentFailures) {
        tell(error);
        return;
    }
    tell(error);
    // A superseded failure is the newer request's to show, so it is not checked.
    if (supersededFailure)
        return;
    auto toast = AppToast::shareInstance();
    bool toasted = toast->superview() && toast->textLabel() && !toast->textLabel()->text().empty();
    bool alerted = !ui::AlertView::visibleAlerts().empty();
    // A toast with text on screen, any visible alert, or a failure found in the window all count
    // as shown at once.
    if (toasted || alerted || failureShown(error))
        return;
    // A page still coming on screen (pushed, or presented, or waiting for the replies that bring it there)
    // shows its failure view once it is there: looked at again once no request is on its way.
    struct Settled {
        static void check(RequestError error, std::function<bool(const RequestError&)> shownNow)
        {
            foundation::RunLoop::main().post([error = std::move(error), shownNow = std::move(shownNow)] {
                if (!silentFailures)
                    return;
                // While any request is in flight, the check is posted again to the next turn, so
                // it only looks once the network is quiet.
                if (net::HttpClient::inFlight() > 0) {
                    check(error, shownNow);
                    return;
                }
                if (!shownNow(error))
                    silentFailures("a failure handed to the page showed nothing (" + error.message + ")");
            });
        }
    };
    Settled::check(error, [](const RequestError& each) { return failureShown(each); });
}

void RequestFailure::checkSaidFailures(std::function<void(const std::string& what)> silent)
{
    silentFailures = std::move(silent);
}

bool RequestFailure::failureShown(const RequestError& error)
{
    auto* window = ui::Window::keyWindow();
    if (!window)
        return false;
    // Laying out first puts views that the handler just added or changed in place before the walk.
    window->layoutIfNeeded();
    std::vector<std::string> texts { failureText(error), kNoNetworkText, kServiceFailureText };
    // A hidden or transparent key window shows no failure, whatever its subviews say.
    return shown(*window) && saysFailure(*window, texts);
}

long RequestFailure::toldCount() { return toldFailures; }

long RequestFailure::quietCount() { return quietFailures; }
