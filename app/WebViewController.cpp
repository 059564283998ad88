/*
 * Hosts a web view that fills the controller's view. It loads m_url, or, when that is empty, an
 * HTML file read from m_filePath. The back arrow first steps back through the page's history and
 * pops the controller only when there is no history left.
 */
#include "app/WebViewController.h"
#include "platform/foundation/Utf8.h"

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// Returns the whole file as text, or nothing if the file cannot be opened, the read fails or the
// bytes are not valid UTF-8.
std::optional<std::string> readUTF8File(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    auto text = contents.str();
    if (!foundation::isValidUtf8(text))
        return std::nullopt;
    return text;
}

}

void WebViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(m_navTitle);
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    m_webView = ui::make<web::WebView>(root->bounds());
    m_webView->setBackgroundColor(ui::Color::clear());
    m_webView->setScalesPageToFit(true);
    // Index 0 keeps the web view behind the root's other subviews.
    root->insertSubview(m_webView, 0);
    loadContent();
}

void WebViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    // The web view is null until viewDidLoad has built it.
    if (m_webView)
        m_webView->setFrame(view()->bounds());
}

void WebViewController::loadContent()
{
    // A URL takes precedence over a file path; with neither, the web view stays empty.
    if (!m_url.empty()) {
        m_webView->loadRequest(m_url);
        return;
    }
    if (m_filePath.empty())
        return;
    auto html = readUTF8File(m_filePath);
    // An unreadable file only logs a warning, and the web view stays empty.
    if (!html) {
        foundation::Log::warning("WebViewController: cannot read the page file as UTF-8 text");
        return;
    }
    m_webView->loadHTMLString(*html, m_filePath);
}

void WebViewController::navBarLeftItemBackBtnClick()
{
    // The page's own history is used up first; for example, two links deep takes two taps before
    // the controller pops.
    if (m_webView && m_webView->canGoBack()) {
        m_webView->goBack();
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
