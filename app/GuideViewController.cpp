/*
 * Lays out a first-launch guide: one full-screen image view per page side by side in a paging
 * scroll view, a close button on the first and last page, and a page control. Pictures are loaded
 * lazily by showPicturesInView, once from viewDidLoad and again on every scroll. The dot follows
 * the page when deceleration ends, and a tap on either button reaches closeView.
 */
#include "app/GuideViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <string>

namespace {

const ui::Color kGreen = ui::Color::rgb255(90, 183, 33);

}

void GuideViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    auto size = ui::Window::screenSize();
    double width = size.width;
    double height = size.height;
    auto root = view();

    m_scroll = ui::make<ui::ScrollView>(ui::Rect(0, 0, width, height));
    m_scroll->setPagingEnabled(true);
    m_scroll->setShowsHorizontalScrollIndicator(false);
    m_scroll->setShowsVerticalScrollIndicator(false);
    m_scroll->setScrollsToTop(false);
    // An aliasing pointer that shares the controller's ownership but points at its
    // ScrollViewDelegate part; it needs the controller to be owned by a shared_ptr already.
    m_scroll->setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(shared_from_this(), this));
    root->addSubview(m_scroll);

    for (int i = 1; i <= PageCount; ++i) {
        // Page i starts at x = (i - 1) × width: on a 375-point screen at 0, 375, 750 and 1125.
        // m_imageView ends as the last page.
        m_imageView = ui::make<ui::ImageView>(ui::Rect((i - 1) * width, 0, width, height));
        m_imageView->setUserInteractionEnabled(true);
        m_pages.push_back(m_imageView);
        m_scroll->addSubview(m_imageView);
    }
    m_scroll->setContentSize(ui::Size(PageCount * width, height));
    // The picture in view is asked for before the buttons are made: it decodes on a helper thread while their
    // titles are measured (the first text of a run loads the fonts).
    showPicturesInView();
    m_skipButton = makeCloseButton(ui::Rect(width - 60, 20, 50, 30), "跳过");
    m_pages.front()->addSubview(m_skipButton);
    m_startButton = makeCloseButton(ui::Rect((width - 100) / 2, height - 50, 100, 30), "马上开启");
    m_pages.back()->addSubview(m_startButton);

    // Above the start button of the last picture, so that both can be seen.
    m_pageControl = ui::make<ui::PageControl>(ui::Rect(0, height - 90, width, 20));
    m_pageControl->setBackgroundColor(ui::Color::clear());
    m_pageControl->setNumberOfPages(PageCount);
    m_pageControl->setCurrentPage(0);
    // The pictures are light, so the dots are drawn dark and the current one in the accent orange.
    m_pageControl->setPageIndicatorTintColor(ui::Color::white(0, 0.18));
    m_pageControl->setCurrentPageIndicatorTintColor(ui::Color::rgb255(245, 164, 37));
    root->addSubview(m_pageControl);
}

std::shared_ptr<ui::Button> GuideViewController::makeCloseButton(const ui::Rect& frame, const std::string& title)
{
    auto button = ui::Button::make(frame);
    button->setTitle(title, ui::Normal);
    button->setBackgroundColor(kGreen);
    button->setCornerRadius(5);
    button->setBorderWidth(1);
    button->setBorderColor(kGreen);
    // A weak capture keeps the button's action from holding the controller alive; a tap after the
    // controller is gone does nothing.
    std::weak_ptr<GuideViewController> weak = std::static_pointer_cast<GuideViewController>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->closeView();
    });
    return button;
}

void GuideViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
}

void GuideViewController::showPicturesInView()
{
    double left = m_scroll->contentOffset().x;
    double right = left + m_scroll->bounds().width();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        auto& page = m_pages[i];
        auto frame = page->frame();
        // A page counts as in view when its span overlaps [left, right): at offset 200 on a
        // 375-point screen both the first (0–375) and the second (375–750) page load.
        bool inView = frame.x() < right && frame.x() + frame.width() > left;
        // Only a page still without an image is given one, so each picture is requested once
        // however much the view scrolls.
        if (inView && page->image().isEmpty())
            page->setImage(ui::Image::named("Guide-" + std::to_string(i + 1) + ".jpg"));
    }
}

void GuideViewController::scrollViewDidScroll(ui::ScrollView&) { showPicturesInView(); }

void GuideViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView)
{
    double width = scrollView.bounds().width();
    if (width <= 0)
        return;
    // Offset 750 over width 375 gives page 2; fabs keeps a bounce past the left edge, offset -30,
    // at page 0 instead of a negative index.
    m_pageControl->setCurrentPage(static_cast<int>(std::floor(std::fabs(scrollView.contentOffset().x) / width)));
}

void GuideViewController::closeView()
{
    auto& defaults = foundation::UserDefaults::standard();
    defaults.setString("is_first", "false");
    defaults.synchronize();
    if (auto* delegate = Common::appDelegate())
        delegate->loadSWRevealViewController();
}
