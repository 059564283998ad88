/*
 * Shows HTML pages in a scroll view as laid-out labels and runs a simple browser's navigation
 * around them: loads from the web, from resource files or from strings, a history list, redirects,
 * and link taps, with script links handed to the bridge. Every load goes through beginLoad, which
 * bumps a generation counter. Network replies and deferred work posted to the main run loop carry
 * the generation they started under and are dropped if it has changed, so stopLoading, a newer
 * load or clearPage cancels older ones. A load ends either in show, which parses the page, records
 * history and lays out the page, or in fail, which remembers what to retry and shows the failure
 * view. The loading and failure views exist only when failure text has been configured.
 */
#include "platform/web/WebView.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/web/ScriptCall.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace web {

namespace {

    // The number of redirect replies one load follows; a sixth redirect in a row fails the load.
    constexpr int maximumRedirects = 5;

    std::string lowercased(std::string text)
    {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    }

    std::string schemeOf(const std::string& url)
    {
        auto colon = url.find(':');
        if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
            return {};
        for (size_t i = 0; i < colon; ++i) {
            unsigned char c = url[i];
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
                return {};
        }
        return lowercased(url.substr(0, colon));
    }

    bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

    // Drops "." segments and resolves ".." segments of a path that starts with "/".
    std::string normalisedPath(const std::string& path)
    {
        // Example: "/a/b/../c/./d" gives "/a/c/d". A ".." at the root is dropped, and a trailing
        // "." or ".." leaves an empty last segment, so "/a/b/.." gives "/a/".
        std::vector<std::string> segments;
        size_t start = 1;
        while (start <= path.size()) {
            auto slash = path.find('/', start);
            auto segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            bool last = slash == std::string::npos;
            if (segment == "..") {
                if (!segments.empty())
                    segments.pop_back();
                if (last)
                    segments.emplace_back();
            } else if (segment == ".") {
                if (last)
                    segments.emplace_back();
            } else {
                segments.push_back(segment);
            }
            if (last)
                break;
            start = slash + 1;
        }
        std::string out;
        for (const auto& segment : segments)
            out += "/" + segment;
        return out.empty() ? "/" : out;
    }

    // Resolves a link of a page against the page's address, as a browser does for the usual forms.
    std::string resolve(const std::string& base, const std::string& href)
    {
        // Absolute links pass through unchanged, as does any link when there is no base or the
        // base has no scheme.
        if (!schemeOf(href).empty() || base.empty())
            return href;
        auto scheme = schemeOf(base);
        if (scheme.empty())
            return href;
        if (href.starts_with("//"))
            return scheme + ":" + href;
        auto withoutFragment = base.substr(0, base.find('#'));
        if (href.empty())
            return withoutFragment;
        if (href[0] == '#')
            return withoutFragment + href;
        auto withoutQuery = withoutFragment.substr(0, withoutFragment.find('?'));
        if (href[0] == '?')
            return withoutQuery + href;

        size_t authorityStart = scheme.size() + 1;
        if (withoutQuery.compare(authorityStart, 2, "//") == 0)
            authorityStart += 2;
        auto pathStart = withoutQuery.find('/', authorityStart);
        std::string origin = withoutQuery.substr(0, pathStart);
        std::string path = pathStart == std::string::npos ? "/" : withoutQuery.substr(pathStart);

        std::string suffix;
        std::string target = href;
        // The link's own query and fragment are set aside, so that normalisation touches only its
        // path.
        if (auto cut = target.find_first_of("?#"); cut != std::string::npos) {
            suffix = target.substr(cut);
            target.resize(cut);
        }
        if (target.starts_with("/"))
            return origin + normalisedPath(target) + suffix;
        // Relative paths are joined to the base's directory: "c.html" against "/a/b.html" gives
        // "/a/c.html", and "../c.html" gives "/c.html".
        auto directory = path.substr(0, path.rfind('/') + 1);
        return origin + normalisedPath(directory + target) + suffix;
    }

    // The value of one hexadecimal digit in either case, or -1 for any other character.
    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }

    // The local path of a file address ("file:///a/b.html?x" → "/a/b.html"); nothing for other forms.
    std::optional<std::filesystem::path> filePathOf(const std::string& url)
    {
        if (schemeOf(url) != "file")
            return std::nullopt;
        // Drops "file:". A "//localhost" or empty host is removed, leaving the path with its
        // leading slash. Any other host stays at the front, where the leading-slash check below
        // rejects it.
        std::string rest = url.substr(5);
        if (rest.starts_with("//localhost/"))
            rest = rest.substr(11);
        else if (rest.starts_with("//"))
            rest = rest.substr(2);
        if (auto cut = rest.find_first_of("?#"); cut != std::string::npos)
            rest.resize(cut);
        std::string decoded;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
                decoded += static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
                i += 2;
            } else {
                decoded += rest[i];
            }
        }
        // Relative results and any decoded "%00" are refused.
        if (decoded.empty() || decoded[0] != '/' || decoded.find('\0') != std::string::npos)
            return std::nullopt;
        return std::filesystem::path(decoded);
    }

    // Whether the file's real place (links followed) lies inside the resources folder.
    bool isUnderResources(const std::filesystem::path& file)
    {
        // Both paths are made canonical, with symbolic links and ".." resolved, so "res/../secret"
        // or a link pointing elsewhere is judged by where it really leads.
        std::error_code error;
        auto root = std::filesystem::weakly_canonical(ui::Image::resourceDirectory(), error);
        if (error || root.empty())
            return false;
        auto real = std::filesystem::weakly_canonical(file, error);
        if (error)
            return false;
        // The file lies under the root when every component of the root matches the start of the
        // file's path. Comparing components rather than characters keeps "/res2/x" from counting
        // as inside "/res".
        auto [rootEnd, realAt] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        return rootEnd == root.end();
    }

    // Header names are compared case-insensitively. The name given must already be lower case, and
    // the first match wins.
    std::optional<std::string> header(const net::Fields& headers, const std::string& name)
    {
        for (auto& [key, value] : headers) {
            if (lowercased(key) == name)
                return value;
        }
        return std::nullopt;
    }

    // Maps the HTTP client's failure kinds onto web errors, keeping the client's message and the
    // address. Any other kind becomes Unknown.
    WebError errorFor(const net::HttpError& error, const std::string& url)
    {
        switch (error.kind) {
        case net::HttpError::Kind::CannotConnect:
            return { WebError::CannotConnectToHost, error.message, url };
        case net::HttpError::Kind::TimedOut:
            return { WebError::TimedOut, error.message, url };
        case net::HttpError::Kind::BadURL:
            return { WebError::BadURL, error.message, url };
        case net::HttpError::Kind::TooLarge:
            return { WebError::DataLengthExceedsMaximum, error.message, url };
        default:
            return { WebError::Unknown, error.message, url };
        }
    }

}

namespace {

    // Process-wide texts for the loading and failure views. Each web view copies them when it is
    // made, so later changes affect only views made afterwards.
    WebView::LoadStatusTexts& statusTexts()
    {
        static WebView::LoadStatusTexts texts;
        return texts;
    }

    // A reply without a type is taken for a page, as browsers sniff it; a type that names anything but HTML is not.
    bool isPageType(const std::optional<std::string>& contentType)
    {
        // Example: "Text/HTML; charset=utf-8" is a page and "application/json" is not. An empty or
        // all-blank type also counts as a page.
        if (!contentType)
            return true;
        auto type = lowercased(contentType->substr(0, contentType->find(';')));
        auto first = type.find_first_not_of(" \t");
        auto last = type.find_last_not_of(" \t");
        type = first == std::string::npos ? std::string() : type.substr(first, last - first + 1);
        return type.empty() || type == "text/html" || type == "application/xhtml+xml";
    }

    // Also true for an empty text, since all_of holds over no characters.
    bool isBlank(const std::string& text)
    {
        return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
    }

}

void WebView::setLoadStatusTexts(LoadStatusTexts texts) { statusTexts() = std::move(texts); }

WebView::LoadStatusTexts WebView::loadStatusTexts() { return statusTexts(); }

// The user agent and its origin are read from the defaults once, here, so a later setUserAgent
// does not change views that already exist.
WebView::WebView(const ui::Rect& frame)
    : ui::View(frame)
    , m_userAgent(userAgent())
    , m_userAgentOrigin(userAgentOrigin())
    , m_scrollView(ui::make<ui::ScrollView>(ui::Rect(0, 0, frame.width(), frame.height())))
    , m_pageView(ui::make<ui::View>())
{
    // Pages are white unless the screen says otherwise, as on the phone.
    setBackgroundColor(ui::Color::whiteColor());
    // As on the phone, a page bounces vertically even when it fits.
    m_scrollView->setAlwaysBounceVertical(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->addSubview(m_pageView);
    // The page view lives and dies with this web view, so its recogniser may call back into it.
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->onAction = [this](ui::GestureRecognizer& recognizer) { tapPage(recognizer.locationInView(m_pageView.get())); };
    m_pageView->addGestureRecognizer(tap);

    // Without failure text no status views are made. isShowingLoading, updateLoadStatus, fail and
    // layoutSubviews check for them before use.
    m_statusTexts = statusTexts();
    if (m_statusTexts.failed.empty())
        return;
    m_loadingLabel = ui::make<ui::Label>();
    m_loadingLabel->setText(m_statusTexts.loading);
    m_loadingLabel->setFont(ui::Font::systemFont(13));
    m_loadingLabel->setTextColor(ui::Color::whiteColor());
    m_loadingLabel->setTextAlignment(ui::TextAlignment::Center);
    m_loadingLabel->setBackgroundColor(ui::Color::white(0.2, 0.75));
    m_loadingLabel->setCornerRadius(14);
    m_loadingLabel->setUserInteractionEnabled(false);
    m_loadingLabel->setHidden(true);
    m_failureView = ui::make<ui::View>();
    m_failureView->setBackgroundColor(ui::Color::whiteColor());
    m_failureView->setHidden(true);
    m_failureLabel = ui::make<ui::Label>();
    m_failureLabel->setText(m_statusTexts.failed);
    m_failureLabel->setFont(ui::Font::systemFont(15));
    m_failureLabel->setTextColor(ui::Color::darkGray());
    m_failureLabel->setTextAlignment(ui::TextAlignment::Center);
    m_failureLabel->setNumberOfLines(0);
    m_failureView->addSubview(m_failureLabel);
    m_reloadButton = ui::Button::make();
    m_reloadButton->setTitle(m_statusTexts.reload);
    m_reloadButton->setTitleColor(ui::Color::rgb255(44, 152, 237));
    m_reloadButton->setBorderWidth(1);
    m_reloadButton->setBorderColor(ui::Color::rgb255(44, 152, 237));
    m_reloadButton->setCornerRadius(4);
    // The button lives in this view's tree, so it may call back into it.
    m_reloadButton->addAction(ui::ControlEvent::TouchUpInside, [this](ui::Control&) { retry(); });
    m_failureView->addSubview(m_reloadButton);
}

bool WebView::isShowingLoading() const { return m_loadingLabel && !m_loadingLabel->isHidden(); }

bool WebView::isShowingFailure() const { return m_failureView && !m_failureView->isHidden(); }

void WebView::beginLoad()
{
    // Bumping the generation makes any reply or deferred step of an earlier load be dropped when
    // it arrives.
    ++m_loadGeneration;
    m_loading = true;
    if (auto d = delegate())
        d->webViewDidStartLoad(*this);
    updateLoadStatus();
}

// The failure stays up while the page is loaded again, under the line that says so, until a page shows.
void WebView::updateLoadStatus()
{
    if (!m_failureView)
        return;
    assemble();
    // While a failed page is loaded again, both views show: the loading line over the failure,
    // with the reload button disabled until the attempt ends.
    m_loadingLabel->setHidden(!m_loading);
    m_failureView->setHidden(!m_failed);
    m_reloadButton->setEnabled(!m_loading);
    setNeedsLayout();
}

void WebView::retry()
{
    // With nothing failed, retry is a plain reload. Otherwise the failed address is loaded again
    // into the history slot it was meant for, if any.
    if (!m_failed) {
        reload();
        return;
    }
    auto load = *m_failed;
    navigate(load.url, NavigationType::Reload, load.historyIndex);
}

WebView::~WebView() = default;

const std::string& WebView::platformUserAgent()
{
    static const std::string agent
        = "Mozilla/5.0 (Linux; Brellisk Desktop) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
    return agent;
}

std::string WebView::userAgent()
{
    // A non-empty registered agent wins over the platform one.
    if (auto registered = foundation::UserDefaults::standard().string("UserAgent"); registered && !registered->empty())
        return *registered;
    return platformUserAgent();
}

void WebView::setUserAgent(const std::string& userAgent, const std::string& origin)
{
    // Registered as defaults under both keys, with the origin normalised by originOf. An address
    // that is not http or https stores an empty origin, which makes the registered agent apply
    // everywhere.
    foundation::UserDefaults::standard().registerDefaults({ { "UserAgent", foundation::Value { userAgent } },
        { "User-Agent", foundation::Value { userAgent } }, { "UserAgentOrigin", foundation::Value { originOf(origin) } } });
}

std::string WebView::userAgentOrigin()
{
    return foundation::UserDefaults::standard().string("UserAgentOrigin").value_or(std::string());
}

std::string WebView::originOf(const std::string& url)
{
    auto scheme = schemeOf(url);
    if (!isWebScheme(scheme) || url.compare(scheme.size(), 3, "://") != 0)
        return {};
    auto start = scheme.size() + 3;
    auto authority = url.substr(start, url.find_first_of("/?#\\", start) - start);
    // Credentials before "@" are not part of where the request goes.
    if (auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    authority = lowercased(authority);
    std::string host = authority;
    std::string port = scheme == "https" ? "443" : "80";
    auto colon = authority.rfind(':');
    // A colon counts as the port separator only when no ']' follows it, so the colons inside an
    // IPv6 literal such as "[::1]" are not taken for one. "h:" keeps the default port.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        host = authority.substr(0, colon);
        if (colon + 1 < authority.size())
            port = authority.substr(colon + 1);
    }
    if (host.empty())
        return {};
    return scheme + "://" + host + ":" + port;
}

std::string WebView::userAgentFor(const std::string& url) const
{
    auto origin = originOf(url);
    // Local pages send nothing anywhere.
    bool local = origin.empty() && !isWebScheme(schemeOf(url));
    // The registered agent goes to its own origin and to local pages, or everywhere when no origin
    // was set. Other web hosts get the platform agent.
    if (m_userAgentOrigin.empty() || origin == m_userAgentOrigin || local)
        return m_userAgent;
    return platformUserAgent();
}

void WebView::loadRequest(const std::string& url) { navigate(url, NavigationType::Other, std::nullopt); }

void WebView::loadFileURL(const std::string& path)
{
    std::error_code error;
    // A relative path is made absolute against the working directory. If that fails, the path is
    // used as given.
    auto absolute = std::filesystem::absolute(path, error);
    navigate("file://" + (error ? path : absolute.string()), NavigationType::Other, std::nullopt);
}

void WebView::followLink(const std::string& href)
{
    navigate(resolve(m_url, href), NavigationType::LinkClicked, std::nullopt);
}

void WebView::tapLink(const std::string& href)
{
    // Script links never navigate. A call the bridge offers runs with the link's arguments and its
    // answer is dropped; anything else is only logged.
    if (schemeOf(href) == "javascript") {
        auto call = ScriptCall::fromURL(href);
        if (call && m_bridge.hasFunction(call->name))
            m_bridge.callFromPage(call->name, call->arguments);
        else
            foundation::Log::debug("WebView: a script link calls nothing the app offers");
        return;
    }
    auto target = resolve(m_url, href);
    auto scheme = schemeOf(target);
    // File links are followed only from a file page, so a tap on a web page cannot open a local
    // file.
    bool localPage = scheme == "file" && schemeOf(m_url) == "file";
    if (!isWebScheme(scheme) && !localPage) {
        foundation::Log::debug("WebView: a tapped link to an unsupported address: " + target);
        return;
    }
    navigate(target, NavigationType::LinkClicked, std::nullopt);
}

bool WebView::tapPage(ui::Point point)
{
    auto link = m_layout.linkAt(point);
    // Returns whether the tap fell on a link with a valid index; an out-of-range index is ignored.
    if (!link || *link < 0 || static_cast<size_t>(*link) >= links().size())
        return false;
    tapLink(links()[static_cast<size_t>(*link)].href);
    return true;
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    std::string base = baseURL;
    // A base given as a plain absolute path is turned into a file address, so that relative links
    // resolve against it.
    if (!base.empty() && schemeOf(base).empty() && base[0] == '/')
        base = "file://" + base;
    // The string is shown on the next run-loop turn, like any other load. It is also kept in
    // history, so going back to it shows it again without reading a file or the network.
    m_pending.reset();
    beginLoad();
    finishLater([this, base, html] { show(base, html, std::nullopt, html); });
}

void WebView::stopLoading()
{
    // Unlike beginLoad, stopping tells the delegate nothing; the bumped generation drops whatever
    // is in flight.
    ++m_loadGeneration;
    m_loading = false;
    m_pending.reset();
    updateLoadStatus();
}

void WebView::reload()
{
    // A negative index means there is no page in history to reload.
    if (m_index < 0)
        return;
    auto entry = m_history[m_index];
    // Pages that came from a string are shown again from the kept text; others are loaded again
    // into the same history slot.
    if (entry.html) {
        m_pending.reset();
        beginLoad();
        int index = m_index;
        finishLater([this, entry, index] { show(entry.url, *entry.html, index, entry.html); });
        return;
    }
    navigate(entry.url, NavigationType::Reload, m_index);
}

void WebView::goBack()
{
    if (!canGoBack())
        return;
    int target = m_index - 1;
    auto entry = m_history[target];
    // As in reload, a page kept as text is shown from it, and any other page is loaded again into
    // the target slot.
    if (entry.html) {
        m_pending.reset();
        beginLoad();
        finishLater([this, entry, target] { show(entry.url, *entry.html, target, entry.html); });
        return;
    }
    navigate(entry.url, NavigationType::BackForward, target);
}

void WebView::goForward()
{
    if (!canGoForward())
        return;
    int target = m_index + 1;
    auto entry = m_history[target];
    if (entry.html) {
        m_pending.reset();
        beginLoad();
        finishLater([this, entry, target] { show(entry.url, *entry.html, target, entry.html); });
        return;
    }
    navigate(entry.url, NavigationType::BackForward, target);
}

void WebView::navigate(const std::string& url, NavigationType type, std::optional<int> historyIndex)
{
    auto scheme = schemeOf(url);
    // Text without a scheme fails with BadURL on the next run-loop turn, without a start being
    // reported to the delegate.
    if (scheme.empty()) {
        foundation::Log::debug("WebView: not an address: " + url);
        finishLater([this, url] { fail({ WebError::BadURL, "not an address", url }); });
        return;
    }
    // The delegate may refuse before anything changes; a refusal leaves the current page and any
    // load in progress as they are.
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, url, type))
        return;
    if (!isWebScheme(scheme) && scheme != "file") {
        // Telephone numbers, WeChat and other apps' schemes belong to the system, as on the phone.
        ui::Application::shared().openURL(url);
        return;
    }

    // From here the load is pending, so a failure will retry this address and history slot.
    m_pending = Load { url, historyIndex };
    beginLoad();

    if (isWebScheme(scheme)) {
        fetch(url, historyIndex, maximumRedirects);
        return;
    }
    auto path = filePathOf(url);
    // Only files inside the resources folder are read; any other file address fails with
    // NoPermissionsToReadFile.
    if (!path || !isUnderResources(*path)) {
        finishLater([this, url] { fail({ WebError::NoPermissionsToReadFile, "only resources can be shown", url }); });
        return;
    }
    std::ifstream file(*path, std::ios::binary);
    std::error_code error;
    // A directory is refused even if the stream opened.
    if (!file || std::filesystem::is_directory(*path, error)) {
        finishLater([this, url] { fail({ WebError::FileDoesNotExist, "no such file", url }); });
        return;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    // The file is read now but shown on the next turn, so file loads finish asynchronously, like
    // network loads.
    finishLater([this, url, html = contents.str(), historyIndex] { show(url, html, historyIndex, std::nullopt); });
}

void WebView::fetch(const std::string& url, std::optional<int> historyIndex, int redirectsLeft)
{
    net::HttpRequest request;
    request.method = "GET";
    request.url = url;
    // Each hop of a redirect chain picks the user agent for its own address.
    request.headers = { { "User-Agent", userAgentFor(url) }, { "Accept", "text/html,application/xhtml+xml,*/*;q=0.8" } };
    std::weak_ptr<View> weak = weak_from_this();
    // The reply is dropped if the view is gone, or if another load, a stop or a clear has begun
    // since. The weak pointer keeps the callback from holding the view alive.
    unsigned generation = m_loadGeneration;
    net::HttpClient::send(
        std::move(request), [weak, generation, url, historyIndex, redirectsLeft](const net::HttpResult& result) {
            auto view = std::static_pointer_cast<WebView>(weak.lock());
            if (!view || view->m_loadGeneration != generation)
                return;
            view->didFetch(url, result, historyIndex, redirectsLeft);
        });
}

void WebView::didFetch(
    const std::string& url, const net::HttpResult& result, std::optional<int> historyIndex, int redirectsLeft)
{
    if (!result.response) {
        fail(errorFor(result.error, url));
        return;
    }
    const auto& response = *result.response;
    // A redirect status without a Location header is treated as an ordinary reply and goes through
    // the checks below.
    auto location = header(response.headers, "location");
    bool redirect = response.status == 301 || response.status == 302 || response.status == 303 || response.status == 307
        || response.status == 308;
    if (redirect && location) {
        // The location is resolved against the address that sent it, not against the page's
        // address.
        auto next = resolve(url, *location);
        if (redirectsLeft <= 0) {
            fail({ WebError::TooManyRedirects, "too many redirects", url });
            return;
        }
        if (!isWebScheme(schemeOf(next))) {
            fail({ WebError::UnsupportedURL, "redirect to an unsupported address", next });
            return;
        }
        // Each redirect target is offered to the delegate as a navigation of type Other. A refusal
        // fails the load as Cancelled, which records no load to retry.
        if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, next, NavigationType::Other)) {
            m_loading = false;
            fail({ WebError::Cancelled, "redirect refused", next });
            return;
        }
        fetch(next, historyIndex, redirectsLeft - 1);
        return;
    }
    // A page is read as UTF-8 text; one that is not (another encoding, or no text at all) would show as garbage.
    if (!foundation::isValidUtf8(response.body)) {
        fail({ WebError::CannotDecodeContentData, "the page is not UTF-8 text", url });
        return;
    }
    // An error page or an empty one is not the page asked for: the load failed, whatever the server sent.
    if (response.status >= 400) {
        fail({ WebError::BadServerResponse, "status " + std::to_string(response.status), url });
        return;
    }
    if (isBlank(response.body)) {
        fail({ WebError::ZeroByteResource, "the page is empty", url });
        return;
    }
    if (!isPageType(header(response.headers, "content-type"))) {
        fail({ WebError::CannotParseResponse, "the reply is no page", url });
        return;
    }
    show(url, response.body, historyIndex, std::nullopt);
}

void WebView::show(const std::string& url, const std::string& html, std::optional<int> historyIndex,
    std::optional<std::string> keptHTML)
{
    // History and the document are updated before layout. The title callback runs after the page
    // is laid out, and the delegate hears of the finish last, after the status views are hidden.
    m_loading = false;
    m_url = url;
    std::string previousTitle = title();
    m_document = HtmlDocument::parse(html);
    // A valid history index reuses that slot, as for back, forward and reload. Any other load cuts
    // off the forward entries and appends: with three entries at index 0, a new page leaves two
    // entries and index 1.
    if (historyIndex && *historyIndex >= 0 && *historyIndex < static_cast<int>(m_history.size())) {
        m_index = *historyIndex;
    } else {
        m_history.resize(static_cast<size_t>(m_index + 1));
        m_history.push_back({ url, std::move(keptHTML) });
        m_index = static_cast<int>(m_history.size()) - 1;
    }
    assemble();
    layoutPage();
    m_scrollView->setContentOffset(m_scrollView->minimumContentOffset());
    setNeedsDisplay();
    // A new page is a new screen under the finger: the second tap of a double tap that opened it falls on
    // nothing of it.
    if (auto* shownIn = window())
        shownIn->beginTransition(this);
    // The callback runs only when the title differs from the previous page's.
    if (onTitleChange && title() != previousTitle) {
        // Copied, so that the callback may replace itself.
        auto callback = onTitleChange;
        callback(title());
    }
    m_pending.reset();
    m_failed.reset();
    updateLoadStatus();
    if (auto d = delegate())
        d->webViewDidFinishLoad(*this);
}

void WebView::clearPage()
{
    // Cancels any load and shows an empty page. The history is kept, and the delegate is not told.
    ++m_loadGeneration;
    m_loading = false;
    m_pending.reset();
    updateLoadStatus();
    m_url.clear();
    // The title is read before the document is replaced, so the callback fires when a page with a
    // title is cleared.
    std::string previousTitle = title();
    m_document = HtmlDocument();
    assemble();
    layoutPage();
    m_scrollView->setContentOffset(m_scrollView->minimumContentOffset());
    setNeedsDisplay();
    if (onTitleChange && title() != previousTitle) {
        auto callback = onTitleChange;
        callback(title());
    }
}

void WebView::fail(const WebError& error)
{
    m_loading = false;
    // A cancelled load leaves no failure to retry. Any other failure remembers the pending load,
    // or the error's address when nothing was pending.
    if (error.code != WebError::Cancelled)
        m_failed = m_pending ? *m_pending : Load { error.url, std::nullopt };
    m_pending.reset();
    if (m_failureLabel) {
        // Errors that report a network failure get the general text; others get the service text
        // when one is configured.
        bool service = !error.networkFailed() && !m_statusTexts.serviceFailed.empty();
        m_failureLabel->setText(service ? m_statusTexts.serviceFailed : m_statusTexts.failed);
    }
    if (auto d = delegate())
        d->didFailLoadWithError(*this, error);
    updateLoadStatus();
}

void WebView::finishLater(std::function<void()> work)
{
    // Posts work to the main run loop, bound to the current generation, so work queued before a
    // newer load, stop or clear never runs. The weak pointer lets the view be destroyed first.
    std::weak_ptr<View> weak = weak_from_this();
    foundation::RunLoop::main().post([weak, generation = m_loadGeneration, work = std::move(work)] {
        auto view = std::static_pointer_cast<WebView>(weak.lock());
        if (view && view->m_loadGeneration == generation)
            work();
    });
}

std::string WebView::evaluateJavaScript(const std::string& script)
{
    // No script runs. Every script is recorded, two exact expressions get answers, and anything
    // else gives an empty string.
    m_scripts.push_back(script);
    // Before any page is shown the registered agent is reported as it is; afterwards it is the
    // agent the current address would be sent.
    if (script == "navigator.userAgent")
        return m_url.empty() ? m_userAgent : userAgentFor(m_url);
    if (script == "document.title")
        return title();
    return {};
}

std::shared_ptr<ui::ScrollView> WebView::scrollView()
{
    assemble();
    return m_scrollView;
}

// The scroll view joins the web view once it is owned; see ui::attachSubviewsInOrder.
void WebView::assemble() { ui::attachSubviewsInOrder(*this, { m_scrollView, m_failureView, m_loadingLabel }); }

std::shared_ptr<ui::View> WebView::hitTest(ui::Point point)
{
    assemble();
    return View::hitTest(point);
}

void WebView::layoutSubviews()
{
    assemble();
    View::layoutSubviews();
    m_scrollView->setFrame({ 0, 0, bounds().width(), bounds().height() });
    // The page is laid out again only when the width changes; a change of height only resizes the
    // scroll view.
    if (m_layout.width() != bounds().width())
        layoutPage();
    if (m_failureView) {
        double width = bounds().width();
        double height = bounds().height();
        m_failureView->setFrame({ 0, 0, width, height });
        // The failure text and button sit around the middle of the view, but never lower than 200
        // points from the top on tall views.
        double middle = std::min(height / 2, 200.0);
        m_failureLabel->setFrame({ 20, middle - 50, std::max(0.0, width - 40), 40 });
        m_reloadButton->setFrame({ (width - 120) / 2, middle + 2, 120, 36 });
        m_loadingLabel->setFrame({ (width - 140) / 2, 12, 140, 28 });
    }
}

// Sets the page at the view's width and makes a label for every piece of it.
void WebView::layoutPage()
{
    double width = std::max(0.0, bounds().width());
    // A zero width gives an empty layout rather than setting text in no room.
    m_layout = width > 0 ? PageLayout(m_document, width) : PageLayout();
    auto old = m_pageView->subviews();
    // All labels and rules of the previous page are removed before the new ones are added.
    for (auto& view : old)
        view->removeFromSuperview();
    for (auto& piece : m_layout.pieces()) {
        auto label = ui::make<ui::Label>(piece.frame);
        label->setNumberOfLines(0);
        label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        label->setFont(piece.font);
        label->setTextColor(piece.color);
        // Plain text is set directly when the piece carries no attributed runs.
        if (piece.text.runs().empty())
            label->setText(piece.text.string());
        else
            label->setAttributedText(piece.text);
        m_pageView->addSubview(label);
    }
    for (auto& rule : m_layout.rules()) {
        auto line = ui::make<ui::View>(rule);
        line->setBackgroundColor(PageLayout::ruleColor());
        line->setUserInteractionEnabled(false);
        m_pageView->addSubview(line);
    }
    // An empty page gets no height, rather than the margins PageLayout reports.
    double height = m_layout.pieces().empty() ? 0 : m_layout.height();
    m_pageView->setFrame({ 0, 0, width, height });
    m_scrollView->setContentSize({ width, height });
    // A narrower or shorter page must not leave the view looking past its end.
    auto offset = m_scrollView->contentOffset();
    auto clamped = m_scrollView->clampedContentOffset(offset);
    // The offset is not pulled back while the user drags, so a layout during a drag does not make
    // the content jump.
    if (clamped != offset && !m_scrollView->isDragging())
        m_scrollView->setContentOffset(clamped);
}

}
