/*
 * Runs the store directory. viewDidLoad fills the list with eight copies of one sample store and
 * builds the search row and a collection view whose data source and delegate are this controller.
 * viewWillLayoutSubviews stretches the grid below the search row, and the flow-layout callbacks
 * size three tiles per row. Any tile tap opens a fresh goods grid, whichever store was tapped.
 */
#include "mall/stores/StoreListViewController.h"

#include "mall/stores/StoreListCollectionViewCell.h"
#include "mall/stores/WaresListViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace {

constexpr double kSearchHeight { 44 };
constexpr size_t kSampleStores { 8 };

}

void StoreListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("商城");
    setNavBarLeftItemAsBackArrow();
    // The list is fixed here and never reloaded, so the grid always shows these eight identical
    // rows of picture name, name and phone.
    m_storeArray.assign(kSampleStores, { "StoreGoodsImg", "邻家生活超市", "0571-88021100" });
    auto width = view()->bounds().width();
    m_searchBorderView = ui::make<ui::View>(ui::Rect(10, 7, width - 80, 30));
    m_searchBorderView->setBackgroundColor(ui::Color::whiteColor());
    m_searchBorderView->setBorderWidth(1);
    m_searchBorderView->setBorderColor(ui::Color::rgb255(200, 200, 200));
    m_searchBorderView->setCornerRadius(4);
    view()->addSubview(m_searchBorderView);
    m_searchTextField = ui::make<ui::TextField>(ui::Rect(8, 0, width - 96, 30));
    m_searchTextField->setPlaceholder("请输入店铺名称");
    m_searchTextField->setFont(ui::Font::systemFont(14));
    m_searchBorderView->addSubview(m_searchTextField);
    // The search has no behaviour yet.
    auto search = ui::Button::make(ui::Rect(width - 65, 7, 55, 30));
    search->setTitle("搜索");
    search->setTitleColor(ui::Color::rgb255(236, 68, 17));
    view()->addSubview(search);

    // The controller hands itself to the grid as data source and delegate; shared_from_this needs
    // it to be owned by a shared_ptr by this point.
    auto self = std::static_pointer_cast<StoreListViewController>(shared_from_this());
    auto layout = std::make_shared<ui::CollectionViewFlowLayout>();
    // The grid starts at zero height; viewWillLayoutSubviews gives it the real height once the
    // view has its bounds.
    m_collectionView = ui::make<ui::CollectionView>(ui::Rect(0, kSearchHeight, width, 0), layout);
    m_collectionView->setBackgroundColor(ui::Color::whiteColor());
    m_collectionView->registerCell("StoreListCollectionViewCell", [] { return StoreListCollectionViewCell::make(); });
    m_collectionView->setDataSource(std::static_pointer_cast<ui::CollectionViewDataSource>(self));
    m_collectionView->setDelegate(std::static_pointer_cast<ui::CollectionViewDelegate>(self));
    view()->addSubview(m_collectionView);
}

void StoreListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Skipped while the grid is not built yet.
    if (!m_collectionView)
        return;
    auto bounds = view()->bounds();
    // The grid takes everything below the 44-point search row; a view shorter than that gives it
    // height 0 instead of a negative one.
    m_collectionView->setFrame(
        ui::Rect(0, kSearchHeight, bounds.width(), std::max(0.0, bounds.height() - kSearchHeight)));
}

int StoreListViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(m_storeArray.size());
}

std::shared_ptr<ui::CollectionViewCell> StoreListViewController::cellForItemAtIndexPath(
    ui::CollectionView& view, const ui::IndexPath& indexPath)
{
    auto cell = std::static_pointer_cast<StoreListCollectionViewCell>(
        view.dequeueReusableCell("StoreListCollectionViewCell", indexPath));
    // at() throws on a row past the list instead of reading out of range.
    cell->loadCellData(m_storeArray.at(static_cast<size_t>(indexPath.row)));
    return cell;
}

void StoreListViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&)
{
    // Without a navigation controller the tap does nothing; the store that was tapped is not
    // passed on.
    if (auto* navigation = navigationController())
        navigation->pushViewController(std::make_shared<WaresListViewController>(), true);
}

ui::Size StoreListViewController::sizeForItemAtIndexPath(
    ui::CollectionView& view, ui::CollectionViewFlowLayout&, const ui::IndexPath&)
{
    // Three tiles per row with zero spacing. A grid 340 wide gives tiles about 113.3 by 166.7, the
    // height being the width times 25 / 17.
    double width = view.bounds().width() / 3;
    return { width, width * 25 / 17 };
}
