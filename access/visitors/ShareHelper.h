#pragma once

#include <memory>
#include <string>

namespace ui {
class ViewController;
}

// Sends a visitor pass to a WeChat chat through the social kit: the picture's address as an image resource
// and as the link, the title and the text. The outcome is not reported.
class ShareHelper {
public:
    ShareHelper() = delete;

    static void shareWithTitle(const std::string& title, const std::string& text, const std::string& imageUrl,
        const std::shared_ptr<ui::ViewController>& presentedController);
};
