/*
 * Declares the mall front page controller, which serves as data source and flow-layout delegate
 * for both of its grids and as delegate of the search field. The search bar and the navigation
 * bar's right view are built in the page's own code and route every tap back to the public
 * handlers, such as searchTypeSelect and cartBtnClickHandler, through a weak pointer to the page.
 * The loaded floors, slides and banner pictures live in the vectors below, while
 * m_curSelectedCatagoryNo records which strip tab is current. The scroll and tab handlers keep the
 * strip and the grid floors in step.
 */
#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "home/AdImgSlideInfo.h"
#include "mall/GoodWaresList.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
class RefreshControl;
}

// The mall front page ("精品推荐"): a search box with a kind chooser, a strip of category tabs and a grid
// whose first section is the banner and whose other sections are the recommended floors, each with up to
// eight goods tiles. The strip and the floors follow each other. A tile's cart button adds the goods at once.
class GoodsListViewController : public BaseViewController,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegateFlowLayout,
                                public ui::TextFieldDelegate {
public:
    static constexpr size_t kTilesPerFloor { 8 };
    // Height of the category strip.
    static constexpr double kStripHeight { 70 };
    // Height of the white search bar at the top of the view; the kind pop-up and the bar's bottom
    // hairline are placed from it.
    static constexpr double kSearchHeight { 44 };

    std::string className() const override { return "GoodsListViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void initBasicDataInfo();
    void getMallSlideList();
    void getGoodsDataFromService();
    // 重新加载 after a failed load: the floors, and the banner when it did not come either.
    void loadAgain();
    void updateGoodsCountInCart();
    void autoMoveFloorByGoodsCategory(const ui::IndexPath& indexPath);
    bool isUpdateCurrentSelectedCategory(size_t floor, const ui::Rect& firstTile, double offset);
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // Actions.
    void searchBtnClickHandler();
    void cartBtnClickHandler();
    void catagoryBtnClickHandler();
    void searchTypeBtnClickHandler();
    // Receives the tag of the chosen kind button, 1001 to 1003 in the order 商品, 商家, 分类, or 0 when
    // the pop-up is dismissed without a choice.
    void searchTypeSelect(int tag);
    void adImgClick(long index);
    void floorHeaderClick(size_t floor);
    void goodsImgClick(const WaresList& goods);
    void addGoodsToCart(const WaresList& goods);

    bool textFieldShouldBeginEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;

    // Grids.
    int numberOfSectionsInCollectionView(ui::CollectionView&) override;
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    std::shared_ptr<ui::CollectionReusableView> viewForSupplementaryElementOfKind(
        ui::CollectionView&, const std::string& kind, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    ui::Size referenceSizeForHeaderInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int section) override;
    // Sections have no footers.
    ui::Size referenceSizeForFooterInSection(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return {};
    }
    // Rows and tiles sit edge to edge, with no line spacing or item spacing.
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return 0;
    }
    double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return 0;
    }

    // State.
    const std::vector<GoodWaresList>& goodsArray() const { return m_goodsArray; }
    const std::vector<AdImgSlideInfo>& slideInfoArray() const { return m_slideInfoArray; }
    const std::vector<std::string>& adImgArray() const { return m_adImgArray; }
    size_t curSelectedCatagoryNo() const { return m_curSelectedCatagoryNo; }
    int searchType() const { return m_searchType; }
    const std::shared_ptr<ui::CollectionView>& catagoryCollectionView() const { return m_catagoryCollectionView; }
    const std::shared_ptr<ui::CollectionView>& goodsCollectionView() const { return m_goodsCollectionView; }
    double categoryCollectionViewHeight() const { return m_categoryCollectionViewHeight; }
    const std::shared_ptr<ui::TextField>& searchTextField() const { return m_searchTextField; }
    const std::shared_ptr<ui::Label>& searchTypeLabel() const { return m_searchTypeLabel; }
    const std::shared_ptr<ui::View>& searchTypeView() const { return m_searchTypeView; }
    const std::shared_ptr<ui::Button>& countInCart() const { return m_countInCart; }
    const std::shared_ptr<ui::View>& rightNavView() const { return m_rightNavView; }

private:
    // Shared pointer to this page; the bar builders keep only weak pointers from it for their
    // button actions.
    std::shared_ptr<GoodsListViewController> self();
    void buildSearchBar();
    void buildRightNavView();
    void openGoodsList(int64_t type);
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    void selectTab(size_t index);
    void endRefreshing();

    std::vector<GoodWaresList> m_goodsArray;
    std::vector<AdImgSlideInfo> m_slideInfoArray;
    std::vector<std::string> m_adImgArray;
    size_t m_curSelectedCatagoryNo { 0 };
    // Defaults to 0.
    int m_searchType { 0 };
    // Set when the banner failed to load, so that loadAgain also asks for the slides again.
    bool m_slideListFailed { false };
    double m_categoryCollectionViewHeight { 0 };

    std::shared_ptr<ui::CollectionView> m_catagoryCollectionView;
    std::shared_ptr<ui::CollectionView> m_goodsCollectionView;
    std::shared_ptr<ui::RefreshControl> m_refreshControl;
    std::shared_ptr<ui::View> m_searchBorderView;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::Label> m_searchTypeLabel;
    // Dimmed full-page backdrop behind the kind pop-up; it is created as a button so that a tap on
    // it closes the pop-up.
    std::shared_ptr<ui::View> m_searchTypeBgView;
    std::shared_ptr<ui::View> m_searchTypeView;
    std::shared_ptr<ui::View> m_rightNavView;
    // Badge over the cart button; it starts hidden and does not take touches.
    std::shared_ptr<ui::Button> m_countInCart;
    // The cart badge counts the cart again whenever its lines change, a read of the server's cart included.
    ChangeWatch m_cartChanges { Changes::Kind::CartLines };
    std::shared_ptr<ui::View> m_bottomLine;
};
