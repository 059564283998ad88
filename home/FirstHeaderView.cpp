/*
 * Shows the banner slides in a carousel above a hairline. loadHeaderData fills the carousel with
 * placeholders at once and starts one image download per slide. Each finished download replaces
 * its slide, and once the count of finished slides reaches the number asked for, the carousel is
 * reloaded. A load number discards downloads of an earlier call, and pending downloads are
 * cancelled on a new load and when the view is destroyed. A tap on a slide calls adImgClickBlock
 * with its page.
 */
#include "home/FirstHeaderView.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "platform/foundation/Log.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr double kLineHeight { 0.5 };

}

std::shared_ptr<FirstHeaderView> FirstHeaderView::make()
{
    std::shared_ptr<FirstHeaderView> view(new FirstHeaderView);
    view->awakeFromNib();
    return view;
}

FirstHeaderView::FirstHeaderView() = default;

FirstHeaderView::~FirstHeaderView() { cancelDownloads(); }

void FirstHeaderView::awakeFromNib()
{
    m_cycleBannerView = ui::make<ui::Carousel>();
    m_cycleBannerView->setPageContentMode(ui::ContentMode::ScaleToFill);
    m_cycleBannerView->setAutoScrollInterval(kAutoScrollSeconds);
    m_cycleBannerView->setCycles(false);
    // The placeholder is asked for while the frame that shows it is laid out, and it is too large to stay
    // decoded between pages: a decoder thread decodes it while the white strip shows.
    m_cycleBannerView->setDrawsOnlyDecodedImages(true);
    // shared_from_this works here because make puts the view in a shared_ptr before calling
    // awakeFromNib. The weak pointer keeps the carousel's callback from owning the view.
    std::weak_ptr<FirstHeaderView> weak = std::static_pointer_cast<FirstHeaderView>(shared_from_this());
    m_cycleBannerView->onSelectPage = [weak](int page) {
        auto self = weak.lock();
        if (self && self->adImgClickBlock)
            self->adImgClickBlock(page);
    };
    addSubview(m_cycleBannerView);
    m_bottomLine = ui::make<ui::ImageView>();
    m_bottomLine->setBackgroundColor(ui::Color::white(221.0 / 255));
    addSubview(m_bottomLine);
    setBackgroundColor(ui::Color::whiteColor());
}

void FirstHeaderView::setDefaultImgName(const std::string& name)
{
    m_defaultImgName = name;
    m_cycleBannerView->setPlaceholderImage(ui::Image::named(name));
}

std::string FirstHeaderView::pictureURL(const std::string& path)
{
    auto base = AppConfig::fileServerBase();
    // A path that already contains the file server base is used as it is; any other path,
    // including an empty one, goes through Common::setCorrectURL.
    if (!path.empty() && path.find(base) != std::string::npos)
        return path;
    return Common::setCorrectURL(path);
}

void FirstHeaderView::cancelDownloads()
{
    for (auto ticket : m_adImageOperateArray)
        net::ImageLoader::shared().cancel(ticket);
    m_adImageOperateArray.clear();
}

void FirstHeaderView::loadHeaderData(const std::vector<std::string>& paths)
{
    // Fewer finished slides than asked for means the previous load's downloads are still running,
    // so they are cancelled first.
    if (m_imageDownUrlCount < m_imageDownUrlNumber) {
        cancelDownloads();
        foundation::Log::debug("清除上次刷新还有剩余的block未完成");
    }
    // The ticket list is reset in either case; downloads that have finished need no cancelling.
    m_adImageOperateArray.clear();
    // A new load number: callbacks of earlier loads carry an older number, and downloadFinished
    // ignores them.
    ++m_load;
    m_imageDownUrlNumber = paths.size();
    m_adImageArray.assign(paths.size(), ui::Image::named(kSlidePlaceholder));
    // Only two or more slides cycle and auto-scroll; a single slide stays still.
    bool cycling = paths.size() > 1;
    m_cycleBannerView->setCycles(cycling);
    if (cycling)
        m_cycleBannerView->startAutoScroll();
    else
        m_cycleBannerView->stopAutoScroll();
    // Counting starts at zero before the loop counts empty URLs. With three slides, one without a
    // picture, the count starts at 1 and reaches 3 after two downloads.
    m_imageDownUrlCount = 0;

    std::weak_ptr<FirstHeaderView> weak = std::static_pointer_cast<FirstHeaderView>(shared_from_this());
    auto load = m_load;
    for (size_t index = 0; index < paths.size(); ++index) {
        auto url = pictureURL(paths[index]);
        if (url.empty()) {
            // A slide without a picture keeps its placeholder; it counts as finished at once.
            ++m_imageDownUrlCount;
            continue;
        }
        auto ticket = net::ImageLoader::shared().load(
            url,
            [weak, load, index](const ui::Image& image) {
                if (auto self = weak.lock())
                    self->downloadFinished(load, index, image);
            },
            net::ImageLoader::Caching::MemoryAndDisk,
            // A slide fills the banner.
            [weak] {
                auto self = weak.lock();
                // The decode target is the banner's drawn size, read when the loader asks, so a
                // frame change made after the request still applies.
                return self ? ui::ImageView::drawnPixels(self->m_cycleBannerView->bounds().size, ui::ContentMode::ScaleToFill)
                            : ui::Size();
            });
        m_adImageOperateArray.push_back(ticket);
    }
    // Shows the placeholders at once; the downloaded images appear on the reload after the last
    // download finishes.
    cycleBannerReload();
}

void FirstHeaderView::downloadFinished(uint64_t load, size_t index, const ui::Image& image)
{
    // Drops a result from an older load, or one for an index past the current slides.
    if (load != m_load || index >= m_adImageArray.size())
        return;
    ++m_imageDownUrlCount;
    // An empty image still counts as finished but leaves the placeholder in place.
    if (!image.isEmpty())
        m_adImageArray[index] = image;
    // When no slide has a picture, the count already equals the number and no download reaches
    // here; the reload at the end of loadHeaderData covers that case.
    if (m_imageDownUrlCount == m_imageDownUrlNumber)
        cycleBannerReloadOnMainThread();
}

void FirstHeaderView::cycleBannerReload()
{
    ++m_carouselReloads;
    m_cycleBannerView->setImages(m_adImageArray);
    m_cycleBannerView->reloadData();
}

void FirstHeaderView::setFrame(const ui::Rect& frame)
{
    ui::CollectionReusableView::setFrame(frame);
    // Marks layout as needed, so the carousel and the line follow the new frame.
    setNeedsLayout();
}

void FirstHeaderView::layoutSubviews()
{
    ui::CollectionReusableView::layoutSubviews();
    auto size = bounds().size;
    // The carousel fills the height less half a point, and the line takes that last half point.
    m_cycleBannerView->setFrame(ui::Rect(0, 0, size.width, size.height - kLineHeight));
    m_bottomLine->setFrame(ui::Rect(0, size.height - kLineHeight, size.width, kLineHeight));
}
