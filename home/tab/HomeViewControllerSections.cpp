/*
 * Lays out the home collection view as fixed sections: the banner header, the notice ticker, the
 * four service tiles, the benefit cell, and the sellers section when it exists. The sellers
 * section exists only when sellers are held or their last load failed. When it has no sellers, its
 * footer shows the failure and a retry. Each time the ticker cell is dequeued, the page keeps it
 * weakly, rebuilds its scroll view rows, and starts or stops a repeating timer. The timer steps
 * one row at a time, and scrollViewDidScroll jumps the offset back at the ends so the rows loop.
 */
#include "home/tab/HomeViewController.h"

#include "home/FirstFooterView.h"
#include "home/FirstHeaderView.h"
#include "home/tab/BenefitPeopleCollectionViewCell.h"
#include "home/tab/BlankCollectionViewCell.h"
#include "home/tab/CommonFooterView.h"
#include "home/tab/CommonHeaderView.h"
#include "home/tab/CommunityMessageCollectionViewCell.h"
#include "home/tab/CommunityServiceCollectionViewCell.h"
#include "home/tab/EasyLiveCollectionViewCell.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <cmath>

namespace {

// The values are the section indexes the collection view uses, so their order is the on-screen
// order.
enum Section { BannerSection = 0, TickerSection = 1, ServiceSection = 2, BenefitSection = 3, SellerSection = 4 };

constexpr double kTickerTrailing { 117 };
const ui::Color kTickerGrey { ui::Color::white(83.0 / 225) };

// The sellers footer takes this height only while no sellers are held, leaving room for the
// failure view.
constexpr double kSellersFailureHeight { 160 };

double screenWidth() { return ui::Window::screenSize().width; }

// The sellers' section footer when they did not come and none are held: the failure and 重新加载.
class SellersFailureFooter : public ui::CollectionReusableView {
public:
    // The failure view is created here but only added as a subview the first time failure() is
    // asked for.
    SellersFailureFooter()
        : m_failure(ui::make<ui::LoadFailureView>())
    {
    }
    const char* className() const override { return "SellersFailureFooter"; }
    const std::shared_ptr<ui::LoadFailureView>& failure()
    {
        // A reused footer already has the view as a subview, so it is added only once.
        if (!m_failure->superview())
            addSubview(m_failure);
        return m_failure;
    }
    void layoutSubviews() override
    {
        ui::CollectionReusableView::layoutSubviews();
        // The failure view always fills the whole footer.
        m_failure->setFrame(bounds());
    }

private:
    std::shared_ptr<ui::LoadFailureView> m_failure;
};

// One ticker row: the type box and the title, or the empty notice.
std::shared_ptr<ui::View> tickerRow(double y, double width, const std::string& type, const std::string& title,
    double typeX, double titleX, double titleY)
{
    // The type label is 45 wide at typeX. The title starts at titleX and is width - 48 wide, so it
    // can run past the row's right edge.
    auto row = ui::make<ui::View>(ui::Rect(0, y, width, HomeViewController::kTickerRowHeight));
    auto typeLabel = ui::make<ui::Label>(ui::Rect(typeX, 0, 45, HomeViewController::kTickerRowHeight));
    typeLabel->setText(type);
    typeLabel->setTextColor(ui::Color::orange());
    typeLabel->setTextAlignment(ui::TextAlignment::Center);
    typeLabel->setFont(ui::Font::boldSystemFont(16));
    row->addSubview(typeLabel);
    auto titleLabel = ui::make<ui::Label>(ui::Rect(titleX, titleY, width - 48, HomeViewController::kTickerRowHeight));
    titleLabel->setText(title);
    titleLabel->setTextColor(kTickerGrey);
    titleLabel->setFont(ui::Font::systemFont(16));
    titleLabel->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    row->addSubview(titleLabel);
    return row;
}

}

// Each identifier here must match the one cellForItemAtIndexPath and
// viewForSupplementaryElementOfKind dequeue by.
void HomeViewController::registNibForCollectionVew()
{
    auto& view = *m_collectionView;
    view.registerCell("CommunityServiceCollectionViewCell", [] { return CommunityServiceCollectionViewCell::make(); });
    view.registerCell("CommunityMessageCollectionViewCell", [] { return CommunityMessageCollectionViewCell::make(); });
    view.registerCell("BenefitPeopleCollectionViewCell", [] { return BenefitPeopleCollectionViewCell::make(); });
    view.registerCell("EasyLiveCollectionViewCell", [] { return EasyLiveCollectionViewCell::make(); });
    view.registerCell("BlankCollectionViewCell", [] { return BlankCollectionViewCell::make(); });
    auto header = ui::CollectionView::ElementKindSectionHeader;
    auto footer = ui::CollectionView::ElementKindSectionFooter;
    view.registerSupplementaryView(header, "FirstHeaderView", [] { return FirstHeaderView::make(); });
    view.registerSupplementaryView(header, "CommonHeaderView", [] { return CommonHeaderView::make(); });
    view.registerSupplementaryView(footer, "FirstFooterView", [] { return FirstFooterView::make(); });
    view.registerSupplementaryView(footer, "CommonFooterView", [] { return CommonFooterView::make(); });
    view.registerSupplementaryView(footer, "SellersFailureFooter", [] { return ui::make<SellersFailureFooter>(); });
}

int HomeViewController::numberOfSectionsInCollectionView(ui::CollectionView&)
{
    // Section 4 is left out only when no sellers are held and no failure is recorded.
    return m_easyLiveDataArray.empty() && !m_sellersFailure ? 4 : 5;
}

// The banner section has no items; it shows only its header.
int HomeViewController::numberOfItemsInSection(ui::CollectionView&, int section)
{
    switch (section) {
    case TickerSection:
    case BenefitSection:
        return 1;
    case ServiceSection:
        return static_cast<int>(m_communityServiceItemArray.size());
    case SellerSection:
        return static_cast<int>(m_easyLiveDataArray.size());
    default:
        return 0;
    }
}

std::shared_ptr<ui::CollectionViewCell> HomeViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    // The default case serves SellerSection, the only other section with items.
    switch (indexPath.section) {
    case TickerSection: {
        auto cell = std::static_pointer_cast<CommunityMessageCollectionViewCell>(
            view.dequeueReusableCell("CommunityMessageCollectionViewCell", indexPath));
        // Kept weakly so that nextPage can step the scroll view of the ticker cell on screen now.
        m_cell = cell;
        HeaderSetionData(*cell);
        return cell;
    }
    case ServiceSection: {
        auto cell = std::static_pointer_cast<CommunityServiceCollectionViewCell>(
            view.dequeueReusableCell("CommunityServiceCollectionViewCell", indexPath));
        cell->loadCellData(m_communityServiceItemArray.at(static_cast<size_t>(indexPath.row)));
        return cell;
    }
    case BenefitSection: {
        auto cell = std::static_pointer_cast<BenefitPeopleCollectionViewCell>(
            view.dequeueReusableCell("BenefitPeopleCollectionViewCell", indexPath));
        // The benefit cell's bottom line is shown only when no seller rows follow it.
        cell->bottomLine()->setHidden(!m_easyLiveDataArray.empty());
        cell->loadCellDataForGroupon(std::nullopt, m_limitBuyReplaceContent);
        std::weak_ptr<HomeViewController> weak = weakSelf();
        cell->selectFunctionAreaBlock = [weak](int tag) {
            if (auto self = weak.lock())
                self->selectFunctionArea(tag);
        };
        return cell;
    }
    default: {
        auto cell = std::static_pointer_cast<EasyLiveCollectionViewCell>(
            view.dequeueReusableCell("EasyLiveCollectionViewCell", indexPath));
        auto index = static_cast<size_t>(indexPath.row);
        // Marks the last seller row. With three sellers, row 2 gives 2 + 1 == 3.
        cell->loadCellData(m_easyLiveDataArray.at(index), index + 1 == m_easyLiveDataArray.size());
        return cell;
    }
    }
}

std::shared_ptr<ui::CollectionReusableView> HomeViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& view, const std::string& kind, const ui::IndexPath& indexPath)
{
    std::weak_ptr<HomeViewController> weak = weakSelf();
    if (kind == ui::CollectionView::ElementKindSectionFooter) {
        // Every footer except the sellers section without sellers is the plain CommonFooterView.
        if (indexPath.section != SellerSection || !m_easyLiveDataArray.empty())
            return view.dequeueReusableSupplementaryView(kind, "CommonFooterView", indexPath);
        auto footer = std::static_pointer_cast<SellersFailureFooter>(
            view.dequeueReusableSupplementaryView(kind, "SellersFailureFooter", indexPath));
        auto& failure = footer->failure();
        // kNoNetworkText is used only if no failure text is recorded. In practice the empty
        // sellers section exists only after a failure.
        failure->setText(m_sellersFailure.value_or(kNoNetworkText));
        failure->setHidden(false);
        // Retry asks the sellers again, and that answer rebuilds the section.
        failure->onRetry = [weak] {
            if (auto self = weak.lock())
                self->getEasyLiveDataFromServer();
        };
        return footer;
    }
    if (indexPath.section == BannerSection) {
        auto header = std::static_pointer_cast<FirstHeaderView>(
            view.dequeueReusableSupplementaryView(kind, "FirstHeaderView", indexPath));
        header->setDefaultImgName("AdSlideDefaultImg");
        header->loadHeaderData(m_adImgArray);
        header->setAdImgClickBlock([weak](long index) {
            if (auto self = weak.lock())
                self->adImgClick(index);
        });
        return header;
    }
    // Only the sellers header has any height, 45. The other CommonHeaderViews are zero high but
    // still get the callback for their section.
    auto header = std::static_pointer_cast<CommonHeaderView>(
        view.dequeueReusableSupplementaryView(kind, "CommonHeaderView", indexPath));
    int section = indexPath.section;
    header->registBtnClickCallBack([weak, section] {
        if (auto self = weak.lock())
            self->sellersHeaderClick(section);
    });
    return header;
}

ui::Size HomeViewController::sizeForItemAtIndexPath(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath& indexPath)
{
    double width = screenWidth();
    switch (indexPath.section) {
    case TickerSection:
        return { width, kTickerRowHeight };
    case ServiceSection: {
        // On a 375-point screen each tile is 92.75 × 108.2. Four tiles take 371, so with zero
        // spacing they fit on one row.
        double tile = width * 0.25 - 1;
        return { tile, tile * 7 / 6 };
    }
    case BenefitSection:
        // On a 375-point screen the benefit cell is 375 × 5 / 9 + 20 ≈ 228.3 high.
        return { width, width * 5 / 9 + 20 };
    case SellerSection:
        return { width, 128 };
    default:
        return { 0, 0 };
    }
}

ui::EdgeInsets HomeViewController::insetForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return {};
}

double HomeViewController::minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return 0;
}

double HomeViewController::minimumInteritemSpacingForSectionAtIndex(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int)
{
    return 0;
}

ui::Size HomeViewController::referenceSizeForHeaderInSection(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int section)
{
    double width = screenWidth();
    // The banner is two fifths of the width: 150 on a 375-point screen.
    if (section == BannerSection)
        return { width, 2 * width / 5 };
    if (section == SellerSection)
        return { width, 45 };
    return { width, 0 };
}

ui::Size HomeViewController::referenceSizeForFooterInSection(
    ui::CollectionView&, ui::CollectionViewFlowLayout&, int section)
{
    double width = screenWidth();
    if (section == BenefitSection)
        return { width, 2 };
    if (section == SellerSection)
        return { width, m_easyLiveDataArray.empty() ? kSellersFailureHeight : 5 };
    return { width, 1 };
}

void HomeViewController::HeaderSetionData(CommunityMessageCollectionViewCell& cell)
{
    setScrollView(*cell.scrollview());
    // One row or none never scrolls, so the timer runs only with two or more rows.
    if (m_titleDatas.size() >= 2)
        addTimer();
    else
        removeTimer();
}

void HomeViewController::setScrollView(ui::ScrollView& scrollView)
{
    // The subview list is copied first because removing a subview changes the list being walked.
    for (auto subview : std::vector(scrollView.subviews()))
        subview->removeFromSuperview();
    scrollView.setTag(kTickerScrollTag);
    // Setting the page as delegate brings the ticker's scrolling to scrollViewDidScroll. The tag
    // tells it apart from the collection view, whose delegate is also the page.
    scrollView.setDelegate(std::shared_ptr<ui::ScrollViewDelegate>(self()));
    // Touches are turned off, so the ticker moves only on the timer.
    scrollView.setUserInteractionEnabled(false);
    scrollView.setShowsVerticalScrollIndicator(false);
    scrollView.setPagingEnabled(true);

    double width = screenWidth() - kTickerTrailing;
    size_t rows = std::min(m_titleDatas.size(), m_typeDatas.size());
    if (rows >= 2) {
        // With three rows the content is 5 × 40 = 200 high. Rows sit at 0, 40, 80, 120 and 160: a
        // copy of notice 0, notices 0 to 2, then notice 0 again.
        scrollView.setContentSize({ width, static_cast<double>(rows) * kTickerRowHeight + 2 * kTickerRowHeight });
        scrollView.addSubview(tickerRow(0, width, m_typeDatas[0], m_titleDatas[0], 0, 50, 2));
        for (size_t k = 1; k <= rows; ++k)
            scrollView.addSubview(tickerRow(
                kTickerRowHeight * static_cast<double>(k), width, m_typeDatas[k - 1], m_titleDatas[k - 1], 0, 50, 0));
        scrollView.addSubview(tickerRow(
            kTickerRowHeight * static_cast<double>(rows + 1), width, m_typeDatas[0], m_titleDatas[0], 2, 50, 0));
    } else if (rows == 1) {
        // One notice, or the placeholder, sits at y 40 on a content only 40 high, and the offset
        // below brings it into view.
        scrollView.setContentSize({ width, kTickerRowHeight });
        scrollView.addSubview(tickerRow(kTickerRowHeight, width, m_typeDatas[0], m_titleDatas[0], 0, 55, 0));
    } else {
        scrollView.setContentSize({ width, kTickerRowHeight });
        auto row = ui::make<ui::View>(ui::Rect(0, kTickerRowHeight, width, kTickerRowHeight));
        auto label = ui::make<ui::Label>(ui::Rect(2, 0, width - 4, kTickerRowHeight));
        // Notices that did not come, or have not come yet, are said as such, never as none.
        label->setText(noticesPlaceholder());
        label->setTextColor(kTickerGrey);
        label->setFont(ui::Font::systemFont(16));
        row->addSubview(label);
        scrollView.addSubview(row);
    }
    // Starting at 40 shows the first real row, not the copy above it.
    scrollView.setContentOffset({ 0, kTickerRowHeight }, false);
}

void HomeViewController::addTimer()
{
    // If a timer is already running, nothing changes, so repeated reloads never stack timers.
    if (m_timer)
        return;
    // The run loop keeps the timer; it holds the page weakly, so a page that is gone stops it.
    std::weak_ptr<HomeViewController> weak = weakSelf();
    // The timer repeats every kTickerInterval seconds.
    m_timer = foundation::RunLoop::main().scheduleTimer(
        std::chrono::duration_cast<foundation::Clock::Duration>(std::chrono::duration<double>(kTickerInterval)), true,
        [weak](foundation::Timer& timer) {
            auto self = weak.lock();
            if (!self) {
                timer.invalidate();
                return;
            }
            self->nextPage();
        });
}

void HomeViewController::removeTimer()
{
    if (m_timer)
        m_timer->invalidate();
    // Clearing the pointer lets addTimer start a fresh timer next time.
    m_timer = nullptr;
}

void HomeViewController::nextPage()
{
    // No ticker cell is held, so there is nothing to scroll and the tick does nothing.
    auto cell = m_cell.lock();
    if (!cell)
        return;
    auto scrollView = cell->scrollview();
    // Each tick scrolls down one row with animation. The wrap back to the top happens in
    // scrollViewDidScroll.
    scrollView->setContentOffset({ 0, scrollView->contentOffset().y + kTickerRowHeight }, true);
}

void HomeViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    if (scrollView.tag() != kTickerScrollTag)
        return;
    double offset = scrollView.contentOffset().y;
    // Offsets between rows, as they pass during the animation, are ignored. Only offsets that land
    // on a whole row are checked for a wrap.
    if (std::fmod(offset, kTickerRowHeight) != 0)
        return;
    double rows = static_cast<double>(std::min(m_titleDatas.size(), m_typeDatas.size()));
    // With three rows, offset 160 (the trailing copy of notice 0) jumps to 40, and offset 0 jumps
    // to 120, the last real row. Both jumps are unanimated so the loop looks seamless.
    if (offset == 0)
        scrollView.setContentOffset({ 0, rows * kTickerRowHeight }, false);
    else if (offset == (rows + 1) * kTickerRowHeight)
        scrollView.setContentOffset({ 0, kTickerRowHeight }, false);
}
