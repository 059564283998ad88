/*
 * Shows a row of image pages in a paging scroll view, with a page control over its bottom edge,
 * optionally cycling and auto-scrolling. Each page sits in a slot holding one image view. With
 * cycling on, an extra slot at each end repeats the opposite end's page, so a swipe past the edge
 * wraps; settling on such a slot jumps back to the real one. Images come either directly or from
 * URLs through a loader, whose late answers are filtered by a generation counter. The scroll view
 * subclass reports scroll, drag, settle and tap events back, and a repeating run loop timer calls
 * showNextPage.
 */
#include "platform/ui/Carousel.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <chrono>
#include <cmath>

namespace ui {

namespace {

    // Height in points of the page control strip along the bottom edge.
    constexpr double PageControlHeight = 30;

    // Never destroyed, like the views that may use it while the process exits.
    Carousel::DefaultImageLoader& defaultImageLoader()
    {
        // Allocated on the heap and never freed.
        static auto* loader = new Carousel::DefaultImageLoader;
        return *loader;
    }

}

// The carousel's paging scroll view: it reports drags, settling and taps (touches that no drag took) to
// the carousel around it.
class CarouselScrollView final : public ScrollView {
public:
    using ScrollView::ScrollView;

    void touchesEnded(const Touch&) override
    {
        if (auto carousel = this->carousel())
            carousel->scrollViewTapped();
    }

protected:
    void didScroll() override
    {
        if (auto carousel = this->carousel())
            carousel->scrollViewDidScroll();
    }
    void didBeginDragging() override
    {
        if (auto carousel = this->carousel())
            carousel->scrollViewWillBeginDragging();
    }
    void didEndDecelerating() override
    {
        if (auto carousel = this->carousel())
            carousel->scrollViewDidSettle();
    }

private:
    // Null when the scroll view is not inside a Carousel, in which case its events go nowhere.
    std::shared_ptr<Carousel> carousel() const { return std::dynamic_pointer_cast<Carousel>(superview()); }
};

// The scroll view starts at the origin with the carousel's own size, and layoutSlots keeps it that
// way.
Carousel::Carousel(const Rect& frame)
    : View(frame)
    , m_scrollView(std::make_shared<CarouselScrollView>(Rect(0, 0, frame.width(), frame.height())))
    , m_pageControl(std::make_shared<PageControl>())
{
    setClipsToBounds(true);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setScrollsToTop(false);
    m_pageControl->setHidesForSinglePage(true);
    // Taps on the dots choose the page under them, as everywhere else on the carousel.
    m_pageControl->setUserInteractionEnabled(false);
    // Sets up the single slot that an empty carousel shows, holding the placeholder.
    rebuildSlots();
}

// The carousel's parts join it once it is owned; see attachSubviewsInOrder.
void Carousel::assemble() { attachSubviewsInOrder(*this, { m_scrollView, m_pageControl }); }

// The timer callback holds only a weak reference, but the timer is invalidated here as well so
// that it stops firing.
Carousel::~Carousel() { cancelTimer(); }

std::shared_ptr<ScrollView> Carousel::scrollView() const
{
    // The accessors attach the parts first, so a caller working with them finds them already
    // inside the carousel.
    const_cast<Carousel*>(this)->assemble();
    return m_scrollView;
}

std::shared_ptr<PageControl> Carousel::pageControl() const
{
    const_cast<Carousel*>(this)->assemble();
    return m_pageControl;
}

void Carousel::setImages(std::vector<Image> images)
{
    // Bumping the generation makes any URL loads still in flight drop their results.
    ++m_generation;
    m_urls.clear();
    m_pages = std::move(images);
    reloadData();
}

void Carousel::setDefaultImageLoader(DefaultImageLoader loader) { defaultImageLoader() = std::move(loader); }

void Carousel::setImageURLs(std::vector<std::string> urls)
{
    unsigned generation = ++m_generation;
    m_urls = std::move(urls);
    // Every page starts empty and shows the placeholder until its image arrives.
    m_pages.assign(m_urls.size(), Image());
    reloadData();
    std::weak_ptr<View> weak = weak_from_this();
    // The imageLoader member takes precedence; the shared default loader is used only when none is
    // set.
    ImageLoader loader = imageLoader;
    if (!loader && defaultImageLoader()) {
        // A page fills the carousel's bounds; the pictures of the scaling content modes are drawn at that size.
        auto drawnAt = [weak]() -> Size {
            // The size is read when the loader asks for it, from the carousel's bounds at that
            // moment; a destroyed carousel yields an empty size.
            auto carousel = std::static_pointer_cast<Carousel>(weak.lock());
            return carousel ? ImageView::drawnPixels(carousel->bounds().size, carousel->m_pageContentMode) : Size();
        };
        loader = [drawnAt, load = defaultImageLoader()](const std::string& url, std::function<void(Image)> completion) {
            load(url, drawnAt, std::move(completion));
        };
    }
    if (!loader)
        return;
    // A picture of an earlier list (or of a carousel that is gone) is dropped when it comes.
    auto addresses = m_urls;
    // The loop runs over a copy of the addresses, so it does not depend on m_urls staying
    // unchanged while the loaders run.
    for (size_t page = 0; page < addresses.size(); ++page) {
        loader(addresses[page], [weak, generation, page](Image image) {
            auto carousel = std::static_pointer_cast<Carousel>(weak.lock());
            // Empty images are ignored, which keeps the placeholder, and the page bound check
            // guards against a list that has shrunk.
            if (!carousel || carousel->m_generation != generation || image.isEmpty()
                || page >= carousel->m_pages.size())
                return;
            carousel->m_pages[page] = std::move(image);
            carousel->updateSlotImages();
        });
    }
}

Image Carousel::displayedImage(int page) const
{
    // Out-of-range pages and pages still loading show the placeholder.
    if (page < 0 || page >= numberOfPages() || m_pages[page].isEmpty())
        return m_placeholderImage;
    return m_pages[page];
}

void Carousel::setPlaceholderImage(const Image& image)
{
    m_placeholderImage = image;
    updateSlotImages();
}

void Carousel::setPageContentMode(ContentMode mode)
{
    m_pageContentMode = mode;
    // Existing slot views take the mode at once; new ones get it in rebuildSlots.
    for (auto& view : m_slotViews)
        view->setContentMode(mode);
    setNeedsDisplay();
}

void Carousel::setDrawsOnlyDecodedImages(bool only)
{
    m_drawsOnlyDecoded = only;
    for (auto& view : m_slotViews)
        view->setDrawsOnlyDecodedImages(only);
}

void Carousel::setCycles(bool cycles)
{
    if (m_cycles == cycles)
        return;
    m_cycles = cycles;
    reloadData();
}

void Carousel::setAutoScrollInterval(double seconds)
{
    // A non-finite interval becomes 0, which scheduleTimer treats as off.
    m_autoScrollInterval = std::isfinite(seconds) ? seconds : 0;
    if (m_autoScroll)
        scheduleTimer();
}

void Carousel::startAutoScroll()
{
    m_autoScroll = true;
    scheduleTimer();
}

void Carousel::stopAutoScroll()
{
    m_autoScroll = false;
    cancelTimer();
}

void Carousel::scheduleTimer()
{
    // Cancelling first keeps at most one timer. No timer starts when auto-scroll is off, the
    // interval is not positive, or there are fewer than two pages.
    cancelTimer();
    if (!m_autoScroll || m_autoScrollInterval <= 0 || m_pages.size() < 2)
        return;
    std::weak_ptr<View> weak = weak_from_this();
    // For example, 2.5 seconds is converted to the run loop clock's duration type.
    auto interval
        = std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(m_autoScrollInterval));
    // A repeating timer; the weak pointer lets the carousel be destroyed while the timer is still
    // scheduled.
    m_timer = foundation::RunLoop::main().scheduleTimer(interval, true, [weak](foundation::Timer&) {
        if (auto carousel = std::static_pointer_cast<Carousel>(weak.lock()))
            carousel->showNextPage();
    });
}

void Carousel::cancelTimer()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

int Carousel::slotCount() const
{
    // With cycling, three pages take five slots; without it, an empty carousel still keeps one
    // slot for the placeholder.
    if (isCycling())
        return numberOfPages() + 2;
    return std::max(1, numberOfPages());
}

// When cycling, slot 0 repeats the last page and the final slot the first one.
int Carousel::slotOfPage(int page) const { return isCycling() ? page + 1 : page; }

int Carousel::pageOfSlot(int slot) const
{
    int pages = numberOfPages();
    if (pages == 0)
        return 0;
    // With three pages, slot 0 gives ((-1 % 3) + 3) % 3 = 2, the last page, and slot 4 gives 0,
    // the first.
    if (isCycling())
        return ((slot - 1) % pages + pages) % pages;
    // Without cycling, a slot outside the page range clamps to the first or the last page.
    return std::clamp(slot, 0, pages - 1);
}

void Carousel::reloadData(const std::function<void()>& completion)
{
    // A page index that the new data no longer has falls back to page 0, for example page 4 after
    // the list shrinks to three images.
    if (m_currentPage >= numberOfPages())
        m_currentPage = 0;
    rebuildSlots();
    m_pageControl->setNumberOfPages(numberOfPages());
    m_pageControl->setCurrentPage(m_currentPage);
    showSlot(slotOfPage(m_currentPage));
    scheduleTimer();
    if (completion)
        completion();
}

void Carousel::rebuildSlots()
{
    size_t slots = static_cast<size_t>(slotCount());
    // Existing slot views are reused; only the surplus is removed or the shortfall created.
    while (m_slotViews.size() > slots) {
        m_slotViews.back()->removeFromSuperview();
        m_slotViews.pop_back();
    }
    while (m_slotViews.size() < slots) {
        auto view = std::make_shared<ImageView>();
        // Slot views ignore touches, so the scroll view receives them.
        view->setUserInteractionEnabled(false);
        view->setClipsToBounds(true);
        view->setContentMode(m_pageContentMode);
        view->setDrawsOnlyDecodedImages(m_drawsOnlyDecoded);
        m_scrollView->addSubview(view);
        m_slotViews.push_back(std::move(view));
    }
    // Bouncing only matters when there is more than one page to swipe between.
    m_scrollView->setAlwaysBounceHorizontal(numberOfPages() > 1);
    layoutSlots();
    updateSlotImages();
}

void Carousel::layoutSlots()
{
    double width = frame().width();
    double height = frame().height();
    m_scrollView->setFrame({ 0, 0, width, height });
    // The content spans one frame width per slot, so slot n starts at n * width.
    m_scrollView->setContentSize({ width * slotCount(), height });
    for (size_t slot = 0; slot < m_slotViews.size(); ++slot)
        m_slotViews[slot]->setFrame({ width * static_cast<double>(slot), 0, width, height });
    m_pageControl->setFrame({ 0, height - PageControlHeight, width, PageControlHeight });
}

void Carousel::updateSlotImages()
{
    for (size_t slot = 0; slot < m_slotViews.size(); ++slot)
        m_slotViews[slot]->setImage(displayedImage(pageOfSlot(static_cast<int>(slot))));
}

void Carousel::showSlot(int slot) { m_scrollView->setContentOffset({ frame().width() * slot, 0 }); }

void Carousel::setCurrentPage(int page)
{
    m_pageControl->setCurrentPage(page);
    // The page control is updated even when the page is unchanged, which resets any dot the scroll
    // preview set; onScrollToPage fires only on a real change.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    // The handler is copied before the call, so it stays alive if it replaces onScrollToPage.
    if (auto handler = onScrollToPage)
        handler(page);
}

void Carousel::scrollToPage(int page)
{
    // Out-of-range pages are ignored.
    if (page < 0 || page >= numberOfPages())
        return;
    showSlot(slotOfPage(page));
    setCurrentPage(page);
}

void Carousel::showNextPage()
{
    int pages = numberOfPages();
    if (pages < 2)
        return;
    if (isCycling()) {
        // Through the repeated first page, then back to the real one without a visible jump.
        showSlot(slotOfPage(m_currentPage) + 1);
        // With three pages on page 2 (slot 3), this shows slot 4, which maps to page 0; settling
        // then jumps to slot 1 and reports page 0.
        scrollViewDidSettle();
        return;
    }
    // Without cycling, the last page wraps to the first by scrolling back.
    scrollToPage((m_currentPage + 1) % pages);
}

void Carousel::scrollViewDidScroll()
{
    double width = frame().width();
    if (width <= 0)
        return;
    // Rounds to the nearest slot: an offset of 160 in a 100-point carousel is slot 2, so only the
    // dot changes halfway through a swipe, while the current page and its callback wait for
    // settling.
    int slot = static_cast<int>(std::lround(m_scrollView->contentOffset().x / width));
    m_pageControl->setCurrentPage(pageOfSlot(slot));
}

// A drag stops auto-scroll, and scrollViewDidSettle starts a fresh interval afterwards.
void Carousel::scrollViewWillBeginDragging() { cancelTimer(); }

void Carousel::scrollViewDidSettle()
{
    double width = frame().width();
    if (width <= 0)
        return;
    int slot = static_cast<int>(std::lround(m_scrollView->contentOffset().x / width));
    int page = pageOfSlot(slot);
    // Landing on a repeated end slot moves to the real slot for that page.
    if (isCycling() && slot != slotOfPage(page))
        showSlot(slotOfPage(page));
    setCurrentPage(page);
    // Restarts a timer that a drag cancelled; a running timer is left as it is.
    if (m_autoScroll && !m_timer)
        scheduleTimer();
}

void Carousel::scrollViewTapped()
{
    // Taps on an empty carousel, which shows only the placeholder, are not reported.
    if (numberOfPages() == 0)
        return;
    if (auto handler = onSelectPage)
        handler(m_currentPage);
}

void Carousel::setFrame(const Rect& frame)
{
    // A move that keeps the size leaves the slots alone; a resize lays them out again and keeps
    // the current page in view.
    bool resized = frame.size != this->frame().size;
    View::setFrame(frame);
    if (!resized)
        return;
    layoutSlots();
    showSlot(slotOfPage(m_currentPage));
}

std::shared_ptr<View> Carousel::hitTest(Point point)
{
    // The parts are attached before the first hit test or layout, since the constructor does not
    // attach them.
    assemble();
    return View::hitTest(point);
}

void Carousel::layoutSubviews()
{
    assemble();
    View::layoutSubviews();
    layoutSlots();
    showSlot(slotOfPage(m_currentPage));
}

}
