#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {
class Button;
class ImageView;
class PageControl;
}

// The first-launch guide: four full-screen pictures side by side in a paging scroll view, a "跳过" button
// on the first and a "马上开启" button on the last. Either button closes the guide for good ("is_first" =
// "false") and hands over to the main root choice. A plain screen, not a base screen.
class GuideViewController : public ui::ViewController, public ui::ScrollViewDelegate {
public:
    static constexpr int PageCount = 4;

    std::string className() const override { return "GuideViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Both buttons' action.
    void closeView();

    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;

    std::shared_ptr<ui::ScrollView> scroll() const { return m_scroll; }
    std::shared_ptr<ui::PageControl> pageControl() const { return m_pageControl; }
    // The last picture made; the pictures are the scroll view's subviews.
    std::shared_ptr<ui::ImageView> imageView() const { return m_imageView; }
    // The picture views, first to last. A picture is decoded once its page comes into view: the first
    // frame decodes only the first of them.
    const std::vector<std::shared_ptr<ui::ImageView>>& pages() const { return m_pages; }
    std::shared_ptr<ui::Button> skipButton() const { return m_skipButton; }
    std::shared_ptr<ui::Button> startButton() const { return m_startButton; }

private:
    std::shared_ptr<ui::Button> makeCloseButton(const ui::Rect& frame, const std::string& title);
    void showPicturesInView();

    std::shared_ptr<ui::ScrollView> m_scroll;
    std::shared_ptr<ui::ImageView> m_imageView;
    std::vector<std::shared_ptr<ui::ImageView>> m_pages;
    std::shared_ptr<ui::PageControl> m_pageControl;
    std::shared_ptr<ui::Button> m_skipButton;
    std::shared_ptr<ui::Button> m_startButton;
};
