#include "account/signin/ProtocoViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"
#include "platform/web/WebView.h"

#include <fstream>
#include <optional>
#include <sstream>

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad())
        return std::nullopt;
    return contents.str();
}

}

std::filesystem::path ProtocoViewController::agreementFile()
{
    return ui::Image::resourceDirectory() / AgreementFileName;
}

void ProtocoViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();

    auto web = protocolText();
    // The screen has no title of its own: the navigation bar shows the page's.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    web->onTitleChange = [weak](const std::string& title) {
        if (auto self = weak.lock())
            self->setTitle(title);
    };
    auto html = readFile(agreementFile());
    if (html) {
        std::error_code error;
        auto directory = std::filesystem::absolute(ui::Image::resourceDirectory(), error);
        // The trailing slash makes the folder itself the base, so "x.html" resolves inside it.
        web->loadHTMLString(*html, (directory / "").string());
    } else {
        foundation::Log::warning("ProtocoViewController: the agreement file cannot be read");
    }
    // Below the overlay and the keyboard bar that the base screen added.
    view()->insertSubview(web, 0);
}

std::shared_ptr<web::WebView> ProtocoViewController::protocolText()
{
    if (!m_protocolTextWeb) {
        auto size = view()->frame().size;
        m_protocolTextWeb = ui::make<web::WebView>(ui::Rect(0, 0, size.width, size.height));
    }
    return m_protocolTextWeb;
}

void ProtocoViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    if (m_protocolTextWeb)
        m_protocolTextWeb->setFrame(view()->bounds());
}
