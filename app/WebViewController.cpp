#include "app/WebViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/NavigationController.h"
#include "platform/web/WebView.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

bool isUTF8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        uint32_t codePoint = 0;
        uint32_t smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
            extra = 1, codePoint = lead & 0x1F, smallest = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, codePoint = lead & 0x0F, smallest = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, codePoint = lead & 0x07, smallest = 0x10000;
        else
            return false;
        if (i + extra >= bytes.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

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
    if (!isUTF8(text))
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
    root->insertSubview(m_webView, 0);
    loadContent();
}

void WebViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    if (m_webView)
        m_webView->setFrame(view()->bounds());
}

void WebViewController::loadContent()
{
    if (!m_url.empty()) {
        m_webView->loadRequest(m_url);
        return;
    }
    if (m_filePath.empty())
        return;
    auto html = readUTF8File(m_filePath);
    if (!html) {
        foundation::Log::warning("WebViewController: cannot read the page file as UTF-8 text");
        return;
    }
    m_webView->loadHTMLString(*html, m_filePath);
}

void WebViewController::navBarLeftItemBackBtnClick()
{
    if (m_webView && m_webView->canGoBack()) {
        m_webView->goBack();
        return;
    }
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}
