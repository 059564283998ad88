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

    // What a shared visitor pass says beside its picture.
    static constexpr const char* kPassTitle { "栖邻汇" };
    static constexpr const char* kPassText { "欢迎来到澜庭社区，使用二维码在门前扫描开门" };

    static void shareWithTitle(const std::string& title, const std::string& text, const std::string& imageUrl,
        const std::shared_ptr<ui::ViewController>& presentedController);
};
