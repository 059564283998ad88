#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/Image.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Carousel;
class GestureRecognizer;
class ImageView;
class Label;
class PinchGestureRecognizer;
}

// A full-screen preview of server photos in a carousel, with a "position/count" tip and pinch zoom. The
// photos are fetched all at once under the overlay "加载中..."; each shows "DefaultImg" until its picture
// has come, and one that fails keeps it. The carousel shows them when the last fetch has ended.
class PXImagePickerViewController : public BaseViewController {
public:
    // Fetches a picture; completion runs on the main thread, with an empty image when none came.
    using ImageLoad = std::function<void(const std::string& url, std::function<void(const ui::Image&)> completion)>;

    std::string className() const override { return "PXImagePickerViewController"; }

    // Full addresses (any text containing "http") or paths on the file server.
    void setImgUrlArray(std::vector<std::string> urls) { m_imgUrlArray = std::move(urls); }
    const std::vector<std::string>& imgUrlArray() const { return m_imgUrlArray; }
    const std::vector<ui::Image>& imgArray() const { return m_imgArray; }
    // The position shown in the tip, from 1; 0 before any.
    int currIndex() const { return m_currIndex; }
    double lastScale() const { return m_lastScale; }

    // The app's image loader unless a test gives its own.
    ImageLoad imageLoader;

    std::shared_ptr<ui::View> holderView() const { return m_holderView; }
    std::shared_ptr<ui::Label> tipLabel() const { return m_tipLabel; }
    std::shared_ptr<ui::ImageView> preImg() const { return m_preImg; }
    std::shared_ptr<ui::Carousel> carousel() const { return m_carousel; }
    std::shared_ptr<ui::PinchGestureRecognizer> pinchRecognizer() const { return m_pinchRecognizer; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // The pinch's action: scales the pinched view by each step's change.
    void scale(ui::GestureRecognizer& pinch);

    // The smallest scale a pinch leaves the carousel at, so that it never vanishes or turns over.
    static constexpr double MinimumPinchScale = 0.05;

private:
    void loadInterface();
    void layoutInterface();
    void loadImages();
    void downloadFinished(size_t index, const ui::Image& image);
    void makeCarousel();
    void reloadCarousel();
    void refreshTip();

    std::vector<std::string> m_imgUrlArray;
    std::vector<ui::Image> m_imgArray;
    int m_downloadsExpected { 0 };
    int m_downloadsFinished { 0 };
    int m_currIndex { 0 };
    double m_lastScale { 1 };

    std::shared_ptr<ui::View> m_holderView;
    std::shared_ptr<ui::Label> m_tipLabel;
    std::shared_ptr<ui::ImageView> m_preImg;
    std::shared_ptr<ui::Carousel> m_carousel;
    std::shared_ptr<ui::PinchGestureRecognizer> m_pinchRecognizer;
};
