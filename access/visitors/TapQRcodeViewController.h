#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
}

// A visitor pass's QR picture as large as the screen allows, on black, for a visitor to scan. A plain
// screen: the navigation bar's own back button, no title.
class TapQRcodeViewController : public ui::ViewController {
public:
    std::string className() const override { return "TapQRcodeViewController"; }

    void viewDidLoad() override;
    // Keeps the square centred when the navigation controller sizes the view.
    void viewDidLayoutSubviews() override;

    const std::string& urlStr() const { return m_urlStr; }
    void setUrlStr(std::string url) { m_urlStr = std::move(url); }

    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }

private:
    std::string m_urlStr;
    std::shared_ptr<ui::ImageView> m_imageView;
};
