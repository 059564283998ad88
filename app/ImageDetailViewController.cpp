/*
 * Pages through a list of images in a horizontal paging scroll view that is made on first
 * appearance and rebuilt by layoutPhotos after a size change or a deletion. Scrolling keeps
 * m_currentSelectedPage on the nearest page. The right bar item removes that page's image after
 * telling the delegate, lays out again, and pops the screen once none is left.
 */
#include "app/ImageDetailViewController.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

#include <cmath>

void ImageDetailViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("查看图片");
    setNavBarLeftItemAsBackArrow();
    setNavBarRightItemTitle("删除", "", "");
}

// The pages are made at the first appearance only; a later one (back from a screen above) keeps them.
void ImageDetailViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    if (m_scroll)
        return;
    auto root = view();
    m_scroll = ui::make<ui::ScrollView>(ui::Rect(0, 0, root->bounds().width(), root->bounds().height()));
    m_scroll->setPagingEnabled(true);
    m_scroll->setShowsHorizontalScrollIndicator(false);
    m_scroll->setShowsVerticalScrollIndicator(false);
    m_scroll->setScrollsToTop(false);
    m_scroll->setDelegate(std::dynamic_pointer_cast<ImageDetailViewController>(shared_from_this()));
    root->addSubview(m_scroll);
    layoutPhotos();
}

// The scroll view follows the screen's size, as its autoresizing mask would have it.
void ImageDetailViewController::viewDidLayoutSubviews()
{
    BaseViewController::viewDidLayoutSubviews();
    if (!m_scroll)
        return;
    auto bounds = view()->bounds();
    if (m_scroll->frame().size == bounds.size)
        return;
    m_scroll->setFrame(ui::Rect(0, 0, bounds.width(), bounds.height()));
    layoutPhotos();
}

void ImageDetailViewController::layoutPhotos()
{
    // Removed from a copy of the subviews list, since each removal changes the list being walked.
    for (auto& page : std::vector(m_scroll->subviews()))
        page->removeFromSuperview();
    double width = m_scroll->frame().width();
    double height = m_scroll->frame().height();
    // The content spans one page per photo: three photos at width 375 give 1125 points.
    m_scroll->setContentSize({ width * static_cast<double>(m_imgArray.size()), height });
    for (size_t i = 0; i < m_imgArray.size(); ++i) {
        auto page = ui::make<ui::ImageView>(ui::Rect(width * static_cast<double>(i), 0, width, height));
        page->setBackgroundColor(ui::Color::clear());
        page->setContentMode(ui::ContentMode::ScaleToFill);
        page->setImage(m_imgArray[i]);
        m_scroll->addSubview(page);
    }
    // When the last page went, the offset lies past the content: the new last page is shown instead.
    m_scroll->setContentOffset(m_scroll->clampedContentOffset(m_scroll->contentOffset()));
}

void ImageDetailViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    double width = scrollView.frame().width();
    if (width <= 0)
        return;
    // Rounds to the nearest page: subtracting half a page before the floor makes a page count as
    // soon as it is more than halfway in. At width 375, x = 190 gives page 1 and x = 100 gives
    // page 0.
    m_currentSelectedPage = static_cast<int>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
}

void ImageDetailViewController::navBarRightItemClick()
{
    int page = m_currentSelectedPage;
    if (page < 0 || page >= static_cast<int>(m_imgArray.size()))
        return;
    // Held because the delegate or the pop may drop the last other reference to this controller
    // while the method still uses its members.
    auto keepAlive = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->clickDel(page);
    m_imgArray.erase(m_imgArray.begin() + page);
    if (m_scroll)
        layoutPhotos();
    if (m_imgArray.empty()) {
        if (auto* navigation = navigationController())
            navigation->popViewController(true);
    }
}
