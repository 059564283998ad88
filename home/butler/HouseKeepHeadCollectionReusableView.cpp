/*
 * Builds the butler hub's picture header and loads paths into its carousel. make sets the
 * placeholder and cycling once, and each load stores the paths before deciding whether the
 * carousel turns.
 */
#include "home/butler/HouseKeepHeadCollectionReusableView.h"

#include "platform/ui/Carousel.h"

std::shared_ptr<HouseKeepHeadCollectionReusableView> HouseKeepHeadCollectionReusableView::make()
{
    std::shared_ptr<HouseKeepHeadCollectionReusableView> view(new HouseKeepHeadCollectionReusableView);
    view->awakeFromNib();
    view->setDefaultImgName(kDefaultImg);
    view->setContinuous(true, 0);
    return view;
}

void HouseKeepHeadCollectionReusableView::loadHeaderCell(const std::vector<std::string>& paths, bool continuous)
{
    m_data = paths;
    loadHeaderData(paths);
    setContinuous(continuous, paths.size());
}

void HouseKeepHeadCollectionReusableView::setContinuous(bool continuous, size_t pictures)
{
    // make passes 0 pictures, so a new header never scrolls until a load brings two or more.
    cycleBannerView()->setCycles(continuous);
    // A single picture has nothing to turn to.
    if (continuous && pictures > 1)
        cycleBannerView()->startAutoScroll();
    else
        cycleBannerView()->stopAutoScroll();
}
