/*
 * Runs a full-screen photo preview. viewDidLoad builds the fixed views and the pinch recognizer.
 * viewWillAppear fetches the photos once, builds the carousel once and attaches the pinch, and
 * viewWillDisappear detaches it. Each fetch fills its own slot of m_imgArray and is counted in
 * downloadFinished; the last one hides the overlay and hands the whole array to the carousel. The
 * carousel's page callback and the pinch's action hold the screen weakly, while each fetch holds
 * it strongly until it is counted. m_currIndex is one-based for the tip, and m_lastScale carries
 * the pinch's previous scale from one step to the next.
 */
#include "app/PXImagePickerViewController.h"

#include "app/Common.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double NavigationBarHeight = 64;
constexpr double AutoScrollSeconds = 1000;

}

void PXImagePickerViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    loadInterface();
    view()->setBackgroundColor(ui::Color::lightGray());
    setTitle("图片预览");
    setNavBarLeftItemAsBackArrow();
    // loadImages skips when m_imgArray is filled, so it starts empty here and the first appearance
    // fetches.
    m_imgArray.clear();

    m_pinchRecognizer = std::make_shared<ui::PinchGestureRecognizer>();
    // The screen owns the recognizer and the recognizer owns this action, so a strong capture
    // would keep the screen alive through its own member.
    std::weak_ptr<PXImagePickerViewController> weak
        = std::static_pointer_cast<PXImagePickerViewController>(shared_from_this());
    m_pinchRecognizer->onAction = [weak](ui::GestureRecognizer& pinch) {
        if (auto self = weak.lock())
            self->scale(pinch);
    };
    // Together with anything but a drag, which would page the carousel under the fingers.
    m_pinchRecognizer->shouldRecognizeSimultaneouslyWith = [](const ui::GestureRecognizer& other) {
        return dynamic_cast<const ui::PanGestureRecognizer*>(&other) == nullptr;
    };
}

// The screen's fixed parts: the holder of the carousel over the whole page, the position tip over it near
// the bottom (above the carousel's page dots), and the preview picture, the placeholder drawn where the
// carousel draws its own, until loading starts.
void PXImagePickerViewController::loadInterface()
{
    auto root = view();
    m_holderView = ui::make<ui::View>();
    m_holderView->setBackgroundColor(ui::Color::clear());
    root->insertSubview(m_holderView, 0);

    m_preImg = ui::make<ui::ImageView>();
    m_preImg->setImage(ui::Image::named("DefaultImg"));
    m_preImg->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->insertSubviewAbove(m_preImg, m_holderView.get());

    m_tipLabel = ui::make<ui::Label>();
    m_tipLabel->setFont(ui::Font::boldSystemFont(15));
    m_tipLabel->setTextColor(ui::Color::whiteColor());
    m_tipLabel->setTextAlignment(ui::TextAlignment::Center);
    m_tipLabel->setBackgroundColor(ui::Color::white(0, 0.45));
    m_tipLabel->setCornerRadius(14);
    m_tipLabel->setClipsToBounds(true);
    // An empty pill says nothing: the tip shows once it has a position to tell.
    m_tipLabel->setHidden(true);
    root->insertSubviewAbove(m_tipLabel, m_preImg.get());
    layoutInterface();
}

void PXImagePickerViewController::layoutInterface()
{
    auto bounds = view()->bounds();
    double width = bounds.width();
    double height = bounds.height();
    m_holderView->setFrame(ui::Rect(0, 0, width, height));
    m_preImg->setFrame(ui::Rect(0, 0, width, height));
    // The tip is an 80×28 pill centred across the view, 70 points above its bottom; on a 375-wide
    // view its left edge is at 147.5.
    m_tipLabel->setFrame(ui::Rect(width / 2 - 40, height - 70, 80, 28));
}

void PXImagePickerViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    // Layout is skipped until loadInterface has made the views.
    if (m_holderView)
        layoutInterface();
}

void PXImagePickerViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // loadImages fills m_imgArray with placeholders before makeCarousel, so the carousel's first
    // reload already has one page per address.
    loadImages();
    makeCarousel();
    // Added on each appearance and removed on each disappearance, so the carousel carries the
    // pinch only while the screen is shown.
    m_carousel->addGestureRecognizer(m_pinchRecognizer);
    m_currIndex = 0;
    // With photos the tip starts at "1/n"; with none, m_currIndex stays 0 and the tip stays
    // hidden.
    if (!m_imgArray.empty()) {
        m_currIndex = 1;
        refreshTip();
    }
}

void PXImagePickerViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    if (m_carousel)
        m_carousel->removeGestureRecognizer(m_pinchRecognizer);
}

void PXImagePickerViewController::loadImages()
{
    // Nothing is fetched without addresses, and nothing again once the array is filled, as on a
    // second appearance.
    if (m_imgUrlArray.empty() || !m_imgArray.empty())
        return;
    showHUDWithMessage("加载中...");
    // With 3 addresses, the overlay goes on the third call of downloadFinished, in whatever order
    // the calls come.
    m_downloadsExpected = static_cast<int>(m_imgUrlArray.size());
    m_downloadsFinished = 0;
    // Every slot exists before any fetch starts, so each completion writes its own index whatever
    // the order of arrival.
    m_imgArray.assign(m_imgUrlArray.size(), ui::Image::named("DefaultImg"));
    ImageLoad load = imageLoader;
    if (!load) {
        load = [](const std::string& url, std::function<void(const ui::Image&)> completion) {
            net::ImageLoader::shared().load(url, std::move(completion));
        };
    }
    // Each fetch holds the screen until it has been counted, so the overlay always goes.
    auto self = std::static_pointer_cast<PXImagePickerViewController>(shared_from_this());
    auto urls = m_imgUrlArray;
    for (size_t i = 0; i < urls.size(); ++i) {
        const auto& address = urls[i];
        // An address containing "http" anywhere goes as given; any other goes through
        // Common::setCorrectURL.
        auto url = address.find("http") != std::string::npos ? address : Common::setCorrectURL(address);
        load(url, [self, i](const ui::Image& image) { self->downloadFinished(i, image); });
    }
    // Once fetching has started, the preview placeholder is hidden and the carousel beneath shows.
    m_preImg->setHidden(true);
}

void PXImagePickerViewController::downloadFinished(size_t index, const ui::Image& image)
{
    ++m_downloadsFinished;
    // An empty image, or an index beyond the array, keeps the placeholder, but the fetch is still
    // counted so the overlay can go.
    if (!image.isEmpty() && index < m_imgArray.size())
        m_imgArray[index] = image;
    // Earlier pictures wait in m_imgArray; the carousel is reloaded only once, when the last fetch
    // is counted.
    if (m_downloadsFinished != m_downloadsExpected)
        return;
    hideHUD();
    reloadCarousel();
}

// The carousel is made once; coming back to the screen keeps it.
void PXImagePickerViewController::makeCarousel()
{
    if (m_carousel)
        return;
    ui::Size screen = ui::Window::screenSize();
    // The carousel is the screen's height less the 64-point bar: 603 points on a 667-point screen.
    m_carousel = ui::make<ui::Carousel>(ui::Rect(0, 0, screen.width, screen.height - NavigationBarHeight));
    m_carousel->setPageContentMode(ui::ContentMode::ScaleAspectFit);
    std::weak_ptr<PXImagePickerViewController> weak
        = std::static_pointer_cast<PXImagePickerViewController>(shared_from_this());
    m_carousel->onScrollToPage = [weak](int page) {
        if (auto self = weak.lock()) {
            // Carousel pages count from 0 and the tip from 1, so page 2 shows "3/n".
            self->m_currIndex = page + 1;
            self->refreshTip();
        }
    };
    m_holderView->addSubview(m_carousel);
    // This first reload shows whatever m_imgArray holds at the time, which is the placeholders
    // while fetches are pending.
    reloadCarousel();
    m_carousel->setAutoScrollInterval(AutoScrollSeconds);
    m_carousel->startAutoScroll();
}

void PXImagePickerViewController::reloadCarousel()
{
    if (!m_carousel)
        return;
    // The carousel's placeholder is the first picture, or "DefaultImg" when there are none.
    m_carousel->setPlaceholderImage(m_imgArray.empty() ? ui::Image::named("DefaultImg") : m_imgArray.front());
    m_carousel->setImages(m_imgArray);
}

void PXImagePickerViewController::refreshTip()
{
    m_tipLabel->setText(std::to_string(m_currIndex) + "/" + std::to_string(m_imgArray.size()));
    m_tipLabel->setHidden(false);
}

void PXImagePickerViewController::scale(ui::GestureRecognizer& recognizer)
{
    auto& pinch = static_cast<ui::PinchGestureRecognizer&>(recognizer);
    auto* pinched = pinch.view();
    if (!pinched)
        return;
    view()->bringSubviewToFront(pinched);
    if (pinch.state() == ui::GestureRecognizer::State::Ended) {
        // The next pinch then measures its steps from 1 again.
        m_lastScale = 1;
        return;
    }
    // Each step adds the change in the pinch's scale: a pinch going from 1.2 to 1.5 multiplies the
    // transform by 1 - (1.2 - 1.5) = 1.3.
    double step = 1 - (m_lastScale - pinch.scale());
    auto transform = pinched->transform().scaled(step, step);
    // A quick pinch inwards can ask for a step of zero or less, which would flip or erase the picture.
    transform.scaleX = std::max(transform.scaleX, MinimumPinchScale);
    transform.scaleY = std::max(transform.scaleY, MinimumPinchScale);
    pinched->setTransform(transform);
    // Kept so that the next step sees only its own change.
    m_lastScale = pinch.scale();
}
