#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class Timer;
}

namespace ui {

class CarouselScrollView;
class ImageView;
class PageControl;
class ScrollView;

// Pictures side by side in a paging scroll view with a page control over their bottom edge. Pages are
// images, or addresses that imageLoader (set by the app) turns into images; a page shows the placeholder
// until its picture has come, and a carousel without pages shows the placeholder alone. When cycling, the
// first page follows the last one, by dragging either way and by the automatic turn, which a run-loop timer
// makes every autoScrollInterval seconds while started (paused while a finger drags).
class Carousel : public View {
public:
    using ImageLoader = std::function<void(const std::string& url, std::function<void(Image)> completion)>;

    explicit Carousel(const Rect& frame = {});
    ~Carousel() override;

    const char* className() const override { return "Carousel"; }

    // Used when imageLoader is unset; the app sets it at start. It is told, through drawnAt, the pixels a page
    // fills (zero when not known), so as to decode no larger.
    using DefaultImageLoader = std::function<void(
        const std::string& url, std::function<Size()> drawnAt, std::function<void(Image)> completion)>;
    static void setDefaultImageLoader(DefaultImageLoader loader);

    ImageLoader imageLoader;
    std::function<void(int page)> onSelectPage;
    // The page in view changed (by a drag, the automatic turn or code).
    std::function<void(int page)> onScrollToPage;

    void setImages(std::vector<Image> images);
    // Asks imageLoader for each address; a picture that doesn't come (or comes empty) leaves the placeholder.
    void setImageURLs(std::vector<std::string> urls);
    int numberOfPages() const { return static_cast<int>(m_pages.size()); }
    // What page number page shows now: its picture, or the placeholder.
    Image displayedImage(int page) const;

    Image placeholderImage() const { return m_placeholderImage; }
    void setPlaceholderImage(const Image& image);
    ContentMode pageContentMode() const { return m_pageContentMode; }
    void setPageContentMode(ContentMode mode);
    // Pages draw their pictures only once decoded (ImageView::setDrawsOnlyDecodedImages).
    bool drawsOnlyDecodedImages() const { return m_drawsOnlyDecoded; }
    void setDrawsOnlyDecodedImages(bool only);

    bool cycles() const { return m_cycles; }
    void setCycles(bool cycles);
    double autoScrollInterval() const { return m_autoScrollInterval; }
    void setAutoScrollInterval(double seconds);
    void startAutoScroll();
    void stopAutoScroll();
    bool isAutoScrolling() const { return m_autoScroll; }

    int currentPage() const { return m_currentPage; }
    void scrollToPage(int page);
    // Turns to the next page, from the last back to the first.
    void showNextPage();
    // Lays the pages out again, then calls completion.
    void reloadData(const std::function<void()>& completion = {});

    std::shared_ptr<ScrollView> scrollView() const;
    std::shared_ptr<PageControl> pageControl() const;

    void setFrame(const Rect& frame) override;
    void layoutSubviews() override;
    std::shared_ptr<View> hitTest(Point point) override;

protected:
    void didMoveToSuperview() override { assemble(); }

private:
    friend class CarouselScrollView;
    void assemble();

    int slotCount() const;
    int slotOfPage(int page) const;
    int pageOfSlot(int slot) const;
    bool isCycling() const { return m_cycles && m_pages.size() > 1; }
    void rebuildSlots();
    void layoutSlots();
    void updateSlotImages();
    void showSlot(int slot);
    void setCurrentPage(int page);
    void scheduleTimer();
    void cancelTimer();

    void scrollViewDidScroll();
    void scrollViewWillBeginDragging();
    void scrollViewDidSettle();
    void scrollViewTapped();

    std::shared_ptr<CarouselScrollView> m_scrollView;
    std::shared_ptr<PageControl> m_pageControl;
    std::vector<std::shared_ptr<ImageView>> m_slotViews;
    std::vector<Image> m_pages;
    std::vector<std::string> m_urls;
    unsigned m_generation { 0 };
    Image m_placeholderImage;
    ContentMode m_pageContentMode { ContentMode::ScaleToFill };
    bool m_drawsOnlyDecoded { false };
    bool m_cycles { true };
    double m_autoScrollInterval { 5 };
    bool m_autoScroll { false };
    std::shared_ptr<foundation::Timer> m_timer;
    int m_currentPage { 0 };
};

}
