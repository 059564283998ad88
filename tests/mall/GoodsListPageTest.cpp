/*
 * Checks the mall front page, where floors of goods fill a grid under a category strip and a
 * banner of slides. The grid keeps one section ahead of the floors, so floor n is section n + 1.
 * That offset holds in every test that reaches into the grid. The tests cover how the strip and
 * the floors track each other, adding a tile to the cart with and without network, and which page
 * each tile, slide, search field and floor header opens. The floor header colours and the two
 * price texts of a tile are checked on their own.
 */
#include "mall/CatagoryCollectionViewCell.h"
#include "mall/GoodsCollectionViewCell.h"
#include "mall/GoodsListViewController.h"
#include "mall/HeaderCollectionReusableView.h"
#include "mall/NormalGoodsListViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "tests/mall/MallPageFixture.h"

namespace {

using namespace malltest;

// Opens the front page as the root screen and reaches single tiles of the grid by floor and
// position.
class GoodsListPage : public MallPageFixture {
protected:
    void open()
    {
        page = std::make_shared<GoodsListViewController>();
        show(page);
    }

    // Returns null when the grid has no frame for that floor and position. Otherwise it scrolls
    // the tile's top to 10 points below the top edge and lays out the window before asking the
    // grid for the cell, so the cell exists when it is looked up.
    std::shared_ptr<GoodsCollectionViewCell> tile(int floor, int index)
    {
        auto grid = page->goodsCollectionView();
        auto frame = grid->frameForItemAtIndexPath({ floor + 1, index });
        if (!frame)
            return nullptr;
        // The clamp keeps the offset at zero or more for a tile whose top lies less than 10 points
        // down.
        grid->setContentOffset(ui::Point { 0, std::max(0.0, frame->y() - 10) }, false);
        window->layoutIfNeeded();
        return std::dynamic_pointer_cast<GoodsCollectionViewCell>(grid->cellForItemAtIndexPath({ floor + 1, index }));
    }

    std::shared_ptr<GoodsListViewController> page;
};

// The demo catalogue gives five floors, which makes six grid sections with the leading one. The
// strip has one item per floor.
TEST_F(GoodsListPage, FloorsBannerAndStrip)
{
    open();
    auto& floors = page->goodsArray();
    ASSERT_EQ(floors.size(), 5u);
    EXPECT_EQ(page->categoryCollectionViewHeight(), GoodsListViewController::kStripHeight);
    EXPECT_FALSE(page->goodsCollectionView()->isHidden());
    auto grid = page->goodsCollectionView();
    EXPECT_EQ(page->numberOfSectionsInCollectionView(*grid), 6);
    EXPECT_EQ(page->numberOfItemsInSection(*page->catagoryCollectionView(), 0), 5);
    for (size_t floor = 0; floor < floors.size(); ++floor) {
        auto shown = page->numberOfItemsInSection(*grid, static_cast<int>(floor) + 1);
        // A floor shows at most eight tiles. A floor of 12 goods shows 8 and a floor of 3 shows 3.
        // The next check makes sure the cap of eight is really exercised.
        EXPECT_EQ(static_cast<size_t>(shown), std::min<size_t>(8, floors[floor].goodsList.size())) << floor;
    }
    EXPECT_GT(floors[0].goodsList.size(), 8u) << "the demo's first floor has more than a screenful";
    EXPECT_EQ(page->slideInfoArray().size(), 3u);
    EXPECT_EQ(page->adImgArray().front(), "slides/spring-market.jpg");
    harness.snapshot("mall-front-page");
}

// An empty category reply shows a toast. The grid stays hidden and the strip collapses to zero
// height.
TEST_F(GoodsListPage, EmptyFloorsReplyKeepsTheGridsHidden)
{
    goods().setCategories({});
    open();
    EXPECT_EQ(lastToast(), "暂无精品推荐商品");
    EXPECT_TRUE(page->goodsCollectionView()->isHidden());
    EXPECT_EQ(page->categoryCollectionViewHeight(), 0);
}

// Moving to tab 2 selects it and scrolls so that floor 2 (section 3) starts 50 points below the
// top. Offsets set directly on the grid then drive the tab selection the other way.
TEST_F(GoodsListPage, StripAndFloorsFollowEachOther)
{
    open();
    page->autoMoveFloorByGoodsCategory({ 0, 2 });
    window->layoutIfNeeded();
    EXPECT_EQ(page->curSelectedCatagoryNo(), 2u);
    auto grid = page->goodsCollectionView();
    auto third = grid->frameForItemAtIndexPath({ 3, 0 });
    ASSERT_TRUE(third);
    EXPECT_DOUBLE_EQ(grid->contentOffset().y, third->y() - 50);
    // Scrolling into the fourth floor's first row selects its tab.
    auto fourth = grid->frameForItemAtIndexPath({ 4, 0 });
    grid->setContentOffset(ui::Point { 0, fourth->y() + 10 }, false);
    EXPECT_EQ(page->curSelectedCatagoryNo(), 3u);
    // An offset between first rows changes nothing.
    grid->setContentOffset(ui::Point { 0, fourth->y() + fourth->height() + 5 }, false);
    EXPECT_EQ(page->curSelectedCatagoryNo(), 3u);
}

// Floor index 4 takes colour 0 on the title label, and index 1 takes colour 1 on the tip line.
TEST_F(GoodsListPage, HeaderColoursRepeatEveryFourFloors)
{
    auto header = HeaderCollectionReusableView::make();
    header->setTitle("五楼", 4);
    EXPECT_EQ(header->categoryName()->textColor(), header->colorArray()[0]);
    header->setTitle("二楼", 1);
    EXPECT_EQ(header->tipLine()->backgroundColor(), header->colorArray()[1]);
}

// One tap puts the first goods into the local cart with style "1L" and count 1. The same line is
// mirrored to the server cart under project 7, and the badge shows "1". With the network status
// set to 0, a second tap only shows the network toast and leaves the local cart as it was.
TEST_F(GoodsListPage, TileAddsStraightToTheCart)
{
    open();
    auto cell = tile(0, 0);
    ASSERT_TRUE(cell);
    auto& first = page->goodsArray()[0].goodsList[0];
    // value_or gives an empty id instead of throwing when the goods has none.
    auto id = first.goodsId.value_or("");
    harness.tap(cell->cartBtn());
    settle();
    EXPECT_EQ(localCart(), (std::vector<std::string> { id + "/1L/1" })) << "the first style";
    EXPECT_EQ(page->countInCart()->title(ui::Normal), "1");
    EXPECT_FALSE(page->countInCart()->isHidden());
    auto lines = serverCart();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "7/" + id + "/1L/1"), lines.end());

    LoginConfig::Instance().changeNetStatus(0);
    harness.tap(cell->cartBtn());
    EXPECT_EQ(lastToast(), "抱歉，网络异常！");
    EXPECT_EQ(localCart(), (std::vector<std::string> { id + "/1L/1" }));
}

// A tile opens the goods detail with efromType 0. Slides 0, 1 and 2 open three different pages,
// and slide 7 lies past the three slides. Tapping the search field opens the search-mode list with
// the typed text and gives up the keyboard. A floor header opens the category-mode list for that
// floor's gcId with level flag "0".
TEST_F(GoodsListPage, TilesBannerAndSearchOpenTheirPages)
{
    open();
    harness.tap(tile(1, 0)->goodsImgBtn());
    settle();
    auto detail = std::dynamic_pointer_cast<WaresDetailViewController>(topScreen());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->waresId(), page->goodsArray()[1].goodsList[0].goodsId);
    EXPECT_EQ(detail->efromType(), 0);
    navigation->popViewController(false);

    struct Case {
        long slide;
        std::string opens;
    } cases[] { { 0, "WaresDetailViewController" }, { 1, "GrouponDetailViewController" }, { 2, "MessageViewController" } };
    for (auto& c : cases) {
        page->adImgClick(c.slide);
        settle();
        EXPECT_EQ(topClass(), c.opens) << c.slide;
        navigation->popViewController(false);
    }
    page->adImgClick(7);
    EXPECT_EQ(topScreen(), page) << "an index past the slides opens nothing";

    page->searchTextField()->setText("米");
    harness.tap(page->searchTextField());
    settle();
    auto list = std::dynamic_pointer_cast<NormalGoodsListViewController>(topScreen());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->eSearchGoodsType(), 0);
    EXPECT_EQ(list->searchContent(), "米");
    EXPECT_FALSE(page->searchTextField()->isFirstResponder());
    navigation->popViewController(false);

    page->floorHeaderClick(1);
    list = std::dynamic_pointer_cast<NormalGoodsListViewController>(topScreen());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->eSearchGoodsType(), 1);
    EXPECT_EQ(list->goodsCategory().categoryId, page->goodsArray()[1].gcId);
    EXPECT_EQ(list->goodsCategory().categoryFlag, "0");
}

// The search-kind picker opens on its button. Choosing the second kind sets searchType 1, puts
// that kind's text on the label and hides the picker.
TEST_F(GoodsListPage, SearchKinds)
{
    open();
    page->searchTypeBtnClickHandler();
    EXPECT_FALSE(page->searchTypeView()->isHidden());
    harness.tapText("商家");
    EXPECT_EQ(page->searchType(), 1);
    EXPECT_EQ(page->searchTypeLabel()->text(), "商家");
    EXPECT_TRUE(page->searchTypeView()->isHidden());
}

// A plain tile shows its price after "¥". A tile on special offer shows the offer price, two
// spaces, then the regular price, each after "￥". The expected texts use these two different yen
// characters.
TEST_F(GoodsListPage, TilePrices)
{
    auto cell = GoodsCollectionViewCell::make();
    WaresList plain;
    plain.initWithDictionary({ { "goodsPrice", "9.90" }, { "goodsName", "蕉" } });
    cell->loadCellData(plain);
    EXPECT_EQ(cell->goodsPrice()->text(), "¥9.90");
    WaresList special;
    special.initWithDictionary({ { "goodsPrice", "12.50" }, { "specialOfferStatus", "1" }, { "specialOfferPrice", "9.90" } });
    cell->loadCellData(special);
    EXPECT_EQ(cell->goodsPrice()->text(), "￥9.90  ￥12.50");
}

}
