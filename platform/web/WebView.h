#pragma once

#include "platform/ui/View.h"
#include "platform/web/HtmlDocument.h"
#include "platform/web/PageLayout.h"
#include "platform/web/ScriptBridge.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace net {
struct HttpResult;
}

namespace ui {
class Button;
class Label;
class ScrollView;
}

namespace web {

// A web view that shows a page's text as a reader would (see PageLayout) in a scroll view of its own, which
// drags, bounces and takes the wheel and the scrolling keys like any other; every page opens at its top.
// The page's title is not drawn: a screen that shows it takes it from onTitleChange. It loads http and
// https addresses through net::HttpClient with the app's user agent (following up to five redirects), and
// file addresses of HTML under the resources folder; any other scheme is handed to ui::Application::openURL
// once the delegate allows it. Finished loads form a back-forward history; a revisited address is fetched
// again. A page that is not UTF-8 text, longer than the client's reply cap, answered with an error status (400 and
// up), empty, or of a type that is no page (plain text, say) is a failed load.
//
// With load status texts set (the app sets them at start), a web view says what its loads do: while one runs, a line
// over the page says it is loading; when one fails (no reply, a time-out, an error status, an empty or unreadable
// page, a reply that is no page), the failure text stands over an empty view with a button that loads the same
// address again: the network's text when no reply came, the service's when the server answered wrongly. A load the
// delegate refused or the screen stopped is no failure.
class WebView : public ui::View {
public:
    struct LoadStatusTexts {
        std::string loading;
        // What a failed load says when no reply came.
        std::string failed;
        std::string reload;
        // What it says when the server answered with no page (an error status, an empty page, no HTML); failed
        // when empty.
        std::string serviceFailed;
    };
    // For the web views made from then on; empty texts show nothing.
    static void setLoadStatusTexts(LoadStatusTexts texts);
    static LoadStatusTexts loadStatusTexts();

    explicit WebView(const ui::Rect& frame = {});
    ~WebView() override;

    const char* className() const override { return "WebView"; }

    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // Called when a finished load shows a page whose title differs from the one shown before.
    std::function<void(const std::string& title)> onTitleChange;

    void loadRequest(const std::string& url);
    // baseURL resolves the page's relative links; a plain path is taken as a file path.
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadFileURL(const std::string& path);
    // Follows a link of the page: resolved against the page's address, asked as LinkClicked.
    void followLink(const std::string& href);
    // The person taps a link of the page. As with redirects, only web addresses load (and files from a page
    // that is itself a file); a "javascript:" call of a function the app installed goes to the script bridge;
    // anything else is left alone.
    void tapLink(const std::string& href);
    // A tap at a point of the page (page coordinates): the link under it, if any, is tapped.
    bool tapPage(ui::Point point);
    void stopLoading();
    void reload();
    // Shows no page, so that the page of an earlier load is not taken for the answer of one that failed. A load
    // under way is dropped; the history stays.
    void clearPage();

    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index >= 0 && m_index + 1 < static_cast<int>(m_history.size()); }
    void goBack();
    void goForward();
    size_t historyLength() const { return m_history.size(); }

    bool isLoading() const { return m_loading; }
    // What the load status shows now.
    bool isShowingLoading() const;
    bool isShowingFailure() const;
    std::shared_ptr<ui::Label> failureLabel() const { return m_failureLabel; }
    std::shared_ptr<ui::Button> reloadButton() const { return m_reloadButton; }
    // Loads the address of the load that failed last again (the reload button); reload() when none failed.
    void retry();
    const std::string& url() const { return m_url; }
    const std::string& title() const { return m_document.title(); }
    const std::string& text() const { return m_document.text(); }
    const std::vector<HtmlDocument::Link>& links() const { return m_document.links(); }
    // The page as it is set at the view's width; its pieces are the labels in the scroll view's content.
    const PageLayout& pageLayout() const { return m_layout; }
    std::shared_ptr<ui::ScrollView> scrollView();
    // The agent this view sends, fixed when it was made.
    const std::string& customUserAgent() const { return m_userAgent; }
    // The agent that a load of this address is sent with: the custom agent within the origin it was registered
    // for (any origin when none was given), the platform's own elsewhere.
    std::string userAgentFor(const std::string& url) const;

    bool scalesPageToFit() const { return m_scalesPageToFit; }
    void setScalesPageToFit(bool scales) { m_scalesPageToFit = scales; }

    ScriptBridge& scriptBridge() { return m_bridge; }
    // Recorded; answers "navigator.userAgent" (the agent the shown page was sent with, the custom one before any
    // page) and "document.title", and the empty text for anything else.
    std::string evaluateJavaScript(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return m_scripts; }

    // The agent that new web views send: the "UserAgent" user default (registered by the app, as the
    // platform reads it), else the platform's own.
    static std::string userAgent();
    // Registers the agent under "UserAgent" and "User-Agent" in the defaults' registration domain. With an
    // origin ("https://host:port/", anything after the authority is ignored) the agent is sent only to that
    // origin, so that what it carries about the person stays with the site it was made for.
    static void setUserAgent(const std::string& userAgent, const std::string& origin = {});
    // The origin that new web views keep their registered agent to; empty for any.
    static std::string userAgentOrigin();
    // "scheme://host:port" in lower case with the scheme's default port filled in; empty when the address has no
    // web scheme or no host.
    static std::string originOf(const std::string& url);
    static const std::string& platformUserAgent();

    void layoutSubviews() override;
    std::shared_ptr<ui::View> hitTest(ui::Point point) override;

protected:
    void didMoveToSuperview() override { assemble(); }

private:
    struct Entry {
        std::string url;
        std::optional<std::string> html; // pages given as HTML text are shown again from it
    };

    void navigate(const std::string& url, NavigationType type, std::optional<int> historyIndex);
    void fetch(const std::string& url, std::optional<int> historyIndex, int redirectsLeft);
    void didFetch(
        const std::string& url, const net::HttpResult& result, std::optional<int> historyIndex, int redirectsLeft);
    void show(const std::string& url, const std::string& html, std::optional<int> historyIndex,
        std::optional<std::string> keptHTML);
    void fail(const WebError& error);
    // Marks a load as begun: the delegate hears of it, the load status shows it.
    void beginLoad();
    void updateLoadStatus();
    void finishLater(std::function<void()> work);
    void assemble();
    void layoutPage();
    std::shared_ptr<WebViewDelegate> delegate() const { return m_delegate.lock(); }

    std::weak_ptr<WebViewDelegate> m_delegate;
    std::string m_userAgent;
    std::string m_userAgentOrigin;
    ScriptBridge m_bridge;
    std::vector<Entry> m_history;
    int m_index { -1 };
    std::string m_url;
    HtmlDocument m_document;
    PageLayout m_layout;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::shared_ptr<ui::View> m_pageView;
    bool m_loading { false };
    // The address and history place of the load under way, and of the load that failed last.
    struct Load {
        std::string url;
        std::optional<int> historyIndex;
    };
    std::optional<Load> m_pending;
    std::optional<Load> m_failed;
    LoadStatusTexts m_statusTexts;
    std::shared_ptr<ui::Label> m_loadingLabel;
    std::shared_ptr<ui::View> m_failureView;
    std::shared_ptr<ui::Label> m_failureLabel;
    std::shared_ptr<ui::Button> m_reloadButton;
    bool m_scalesPageToFit { false };
    unsigned m_loadGeneration { 0 };
    std::vector<std::string> m_scripts;
};

}
