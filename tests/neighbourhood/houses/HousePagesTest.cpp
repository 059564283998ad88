/*
 * Tests the neighbourhood house and building pages against BusinessPageFixture's stub services.
 * Covered are the shared filter bar and its drop-down, the house detail, the rent and sale lists,
 * the new-building showcase and detail, and the house agency menu. Page tests open a controller
 * with show, then check its labels and data arrays, the requests recorded through requestsTo, and
 * window snapshots read pixel by pixel. A CommonFilterDropDown owns a CommonFilterDataView:
 * toggling a title opens or closes its option list, and chooseRow reports (title, row) through
 * onChoose, after which the list pages send a new list request with the chosen parameters.
 */
#include "app/PersonalCenterMeCell.h"
#include "app/Screens.h"
#include "neighbourhood/CommonFilterDataView.h"
#include "neighbourhood/CommonFilterDropDown.h"
#include "neighbourhood/MapPageViewController.h"
#include "neighbourhood/NeighbourhoodScreens.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoTableViewCell.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowTableViewCell.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowViewController.h"
#include "neighbourhood/houses/rentsale/HouseServiceAgentTableViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseAgencyViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescCollectionViewCell.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesTradeViewController.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadMoreFooter.h"
#include "tests/neighbourhood/BusinessPageFixture.h"
#include "tests/render/Pixels.h"

namespace {

using namespace businesstest;

// Delegate that records every filter vector passed to FilterTableData, in order.
class FilterTaps : public CommonFilterDataViewDelegate {
public:
    void FilterTableData(CommonFilterDataView&, const std::vector<std::string>& filter) override { heard.push_back(filter); }
    std::vector<std::vector<std::string>> heard;
};

TEST(CommonFilterDataViewTest, LaysOutNumberedTitlesWithDividers)
{
    // In a 320-point bar, three titles get 106-point buttons at x 0, 107 and 214. Each of the two
    // 1-point gaps holds a divider, at 106 and 213, 35 points tall in the 45-point bar.
    auto bar = ui::make<CommonFilterDataView>(ui::Rect(0, 0, 320, 45));
    bar->initFilterTitle({ "价格", "状态", "类型" });
    std::vector<double> xs;
    for (int tag = 1; tag <= 3; ++tag) {
        auto button = bar->buttonWithTag(tag);
        ASSERT_TRUE(button);
        EXPECT_DOUBLE_EQ(button->frame().width(), 106);
        xs.push_back(button->frame().x());
    }
    EXPECT_EQ(xs, (std::vector<double> { 0, 107, 214 }));
    ASSERT_EQ(bar->dividers().size(), 2u);
    EXPECT_DOUBLE_EQ(bar->dividers()[0]->frame().x(), 106);
    EXPECT_DOUBLE_EQ(bar->dividers()[1]->frame().x(), 213);
    EXPECT_DOUBLE_EQ(bar->dividers()[0]->frame().height(), 35);

    auto taps = std::make_shared<FilterTaps>();
    bar->setDelegate(taps);
    // Tapping a title tells the delegate that button's tag as a one-string vector: tag 2 gives
    // {"2"}.
    bar->filterTableDisplay(*bar->buttonWithTag(2));
    EXPECT_EQ(taps->heard, (std::vector<std::vector<std::string>> { { "2" } }));
    // Setting an empty delegate pointer removes the listener.
    bar->setDelegate({});
    bar->filterTableDisplay(*bar->buttonWithTag(3)) ;
    EXPECT_EQ(taps->heard.size(), 1u) << "without a delegate nobody hears and nothing fails";

    // The left image inset grows with the title's length, which keeps the arrow placed after the
    // text.
    auto shortInset = bar->buttonWithTag(1)->imageEdgeInsets().left;
    bar->setFilterTitle(1, "阳光花园南区二期");
    EXPECT_GT(bar->buttonWithTag(1)->imageEdgeInsets().left, shortInset) << "the arrow follows the longer text";
    EXPECT_EQ(bar->buttonWithTag(1)->title(ui::Normal), "阳光花园南区二期");
    // Tag 9 has no button and is ignored; an empty title list leaves the existing buttons in
    // place.
    bar->setFilterTitle(9, "x");
    bar->initFilterTitle({});
    EXPECT_TRUE(bar->buttonWithTag(3)) << "no titles change nothing";
}

TEST(CommonFilterDropDownTest, ATitleTapClosesAnOpenListWhicheverTitleItWas)
{
    auto host = ui::make<ui::View>(ui::Rect(0, 0, 375, 603));
    auto dropDown = CommonFilterDropDown::make();
    // Installs the drop-down for titles a, b and c; only title 2 is given options, so title 3's
    // list is empty.
    dropDown->install(*host, 0, { "a", "b", "c" }, {});
    dropDown->setFilterData(2, { "x", "y" });
    std::vector<std::pair<int, int>> chosen;
    dropDown->onChoose = [&](int title, int row) { chosen.emplace_back(title, row); };
    EXPECT_FALSE(dropDown->isOpen());
    // toggle returns true when it opens a list and false when it only closes one.
    EXPECT_TRUE(dropDown->toggle({ "2" }));
    EXPECT_EQ(dropDown->currentFilter().size(), 2u);
    EXPECT_FALSE(dropDown->toggle({ "3" })) << "title 3 only closes title 2's list";
    EXPECT_TRUE(dropDown->toggle({ "3" }));
    EXPECT_TRUE(dropDown->currentFilter().empty()) << "an empty option list opens empty";
    // Row 0 of an empty list does not exist, so onChoose is not called.
    dropDown->chooseRow(0);
    EXPECT_TRUE(chosen.empty()) << "no such row";
    dropDown->resetFilter();
    dropDown->toggle({ "2" });
    // Choosing a row closes the list, reports (2, 1), and puts the chosen option "y" on title 2's
    // button.
    dropDown->chooseRow(1);
    EXPECT_FALSE(dropDown->isOpen());
    EXPECT_EQ(chosen, (std::vector<std::pair<int, int>> { { 2, 1 } }));
    EXPECT_EQ(dropDown->filterView()->buttonWithTag(2)->title(ui::Normal), "y");
    // A tag that is not a number still opens a list, an empty one.
    EXPECT_TRUE(dropDown->toggle({ "junk" }));
    EXPECT_TRUE(dropDown->currentFilter().empty());
}

class HousePages : public BusinessPageFixture {
protected:
    // The record id is set before show so the page loads that house when it appears.
    std::shared_ptr<HousesServicesHouseDescViewController> openHouse(const std::string& recordId)
    {
        auto page = std::make_shared<HousesServicesHouseDescViewController>();
        page->setRecordId(recordId);
        show(page);
        return page;
    }

    // array1 holds rows of label/value pairs and this returns the value; at() throws on a missing
    // row or pair, which gtest reports as a failure.
    static std::string fact(const HousesServicesHouseDescViewController& page, size_t row, size_t pair)
    {
        return page.array1().at(row).at(pair).second;
    }
};

TEST_F(HousePages, HouseDetailShowsItsFactsAndPictures)
{
    auto page = openHouse("H001");
    ASSERT_TRUE(page->houseDetail());
    EXPECT_EQ(page->title(), "阳光花园南北通透两居室");
    EXPECT_EQ(page->price()->text(), "￥1800元/月");
    EXPECT_EQ(page->releaseTime()->text(), "发布时间:2026-12-01 10:00:00");
    // Row 0 pair 1 is the area, row 1 holds the orientation and the floor, and row 2 pair 1 the
    // building era.
    EXPECT_EQ(fact(*page, 0, 1), "89㎡");
    EXPECT_EQ(fact(*page, 1, 0), "南北");
    EXPECT_EQ(fact(*page, 1, 1), "5/18");
    EXPECT_EQ(fact(*page, 2, 1), "90年代");
    EXPECT_EQ(page->array2().at(0).second, "家具家电齐全，拎包入住。");
    auto pictures = page->pictureAddresses();
    ASSERT_EQ(pictures.size(), 2u);
    // Picture paths from the stub come back as addresses starting with the server's base URL.
    EXPECT_EQ(pictures[0], server.baseURL() + "files/houses/h1.jpg");
    auto tile = std::static_pointer_cast<HousesServicesHouseDescCollectionViewCell>(
        page->collection()->cellForItemAtIndexPath(ui::IndexPath::forItem(0, 0)));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->address(), server.baseURL() + "files/houses/h1.jpg");
    EXPECT_EQ(pictures[1], server.baseURL() + "files/houses/h1-2.jpg");
    harness.snapshot("house-detail");

    // Counts detail requests before opening the map, to show that coming back does not reload the
    // house.
    auto before = requestsTo(kHouseDetailPath).size();
    EXPECT_EQ(pushedBy([&] { page->clickMap(); }), "MapPageViewController");
    // The map shows the house's own point, not an empty page.
    auto map = std::static_pointer_cast<MapPageViewController>(topScreen());
    ASSERT_TRUE(map->addr());
    // The map receives the house's own coordinates and name.
    EXPECT_DOUBLE_EQ(map->addr()->latitude, 30.2741);
    EXPECT_DOUBLE_EQ(map->addr()->longitude, 120.1551);
    EXPECT_EQ(map->addr()->addrName, "阳光花园3幢");
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(requestsTo(kHouseDetailPath).size(), before) << "coming back asks nothing";
}

TEST_F(HousePages, HousePriceFollowsTheKindAndUnknownOrientationsAreEmpty)
{
    struct Case {
        std::optional<std::string> kind;
        std::string price;
        std::string badge; // the kind codes are named, any other text shown as given
    };
    // Codes 0, 1 and 2 give monthly, daily and 万 prices with their badges. Any other kind text is
    // shown as the badge with "￥0元", and an absent kind shows an empty badge and the same "￥0元",
    // although the price is 99 in every case.
    for (auto& [kind, price, badge] : std::vector<Case> { { "0", "￥99元/月", "租房" }, { "1", "￥99元/天", "短租" },
             { "2", "￥99万", "出售" }, { "出租", "￥0元", "出租" }, { std::nullopt, "￥0元", "" } }) {
        // "NOPE" matches no orientation option, so the orientation fact is empty; with no pictures
        // field there are no addresses.
        operatorstub::HouseService::Item house { { "recordId", "X" }, { "price", "99" }, { "orientation", "NOPE" } };
        if (kind)
            house["recordTypeName"] = *kind;
        houses().setHouses({ house });
        auto page = openHouse("X");
        EXPECT_EQ(page->price()->text(), price) << kind.value_or("(absent)");
        EXPECT_EQ(page->state()->text(), badge) << kind.value_or("(absent)");
        EXPECT_EQ(fact(*page, 1, 0), "");
        EXPECT_TRUE(page->pictureAddresses().empty());
    }
}

TEST_F(HousePages, AFailedOrientationListStillLoadsTheDetail)
{
    // The orientation list answers 500: the failure toast appears, but the detail still loads,
    // with the orientation left empty.
    server.handle(kHouseSelectorPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500, "text/plain", "down" }; });
    auto page = openHouse("H001");
    EXPECT_EQ(lastToast(), kServiceFailureText);
    ASSERT_TRUE(page->houseDetail());
    EXPECT_EQ(fact(*page, 1, 0), "");
    EXPECT_EQ(fact(*page, 0, 0), "两室一厅");
}

TEST_F(HousePages, LongDescriptionsMakeTallerRows)
{
    auto page = openHouse("H001");
    // The description row of the first house is the baseline; the second house's description is 30
    // spaces followed by 300 letters.
    auto shortRow = page->sizeCellHeight(ui::IndexPath::forRow(2, 1));
    houses().setHouses({ { { "recordId", "L" }, { "houseDesc", std::string(30, ' ') + std::string(300, 'x') } } });
    page = openHouse("L");
    EXPECT_GT(page->sizeCellHeight(ui::IndexPath::forRow(0, 1)), shortRow);
}

// The label painted as it is and a label of the same look showing the expected text give the same pixels.
void expectPaintedText(const ui::Label& shown, const std::string& expected)
{
    // The reference label copies the bounds, font, colour and alignment, so any difference in
    // pixels comes from the text alone.
    auto reference = ui::make<ui::Label>(shown.bounds());
    reference->setFont(shown.font());
    reference->setTextColor(shown.textColor());
    reference->setTextAlignment(shown.textAlignment());
    reference->setText(expected);
    auto painted = render::snapshot(shown);
    auto wanted = render::snapshot(*reference);
    ASSERT_EQ(painted.pixelWidth(), wanted.pixelWidth());
    // Requiring more than 50 ink pixels in the reference keeps two blank images from passing as a
    // match.
    EXPECT_GT(pixels::inkCount(wanted), 50);
    int differing = 0;
    // Counts pixels whose colours differ by more than 8; any count above zero means the painted
    // text is not the expected one.
    pixels::forEach(painted, std::nullopt,
        [&](int x, int y) { differing += !pixels::near(pixels::at(painted, x, y), pixels::at(wanted, x, y), 8); });
    EXPECT_EQ(differing, 0) << "shows \"" << shown.text() << "\", not \"" << expected << "\"";
}

TEST_F(HousePages, SalePricesShowInTenThousandsInTheListAndTheDetail)
{
    // The publishing form takes a sale price in 万元: 260 is 2.6 million yuan.
    auto list = std::make_shared<HousesServicesTradeViewController>();
    // Record type "2" opens the sale list.
    list->setRecordType("2");
    show(list);
    window->layoutIfNeeded();
    auto row = std::dynamic_pointer_cast<HouseServiceAgentTableViewCell>(
        list->buyListTable()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->statusLabel()->text(), "在售");
    harness.snapshot("house-sale-list");
    // The amount is checked as painted pixels, so a label whose text is right but is drawn wrongly
    // would still fail.
    expectPaintedText(*row->amountLabel(), "￥260万");

    auto detail = openHouse("H004");
    window->layoutIfNeeded();
    harness.snapshot("house-sale-detail");
    expectPaintedText(*detail->price(), "￥260万");
}

TEST_F(HousePages, EmptyDescriptionRowsStandApart)
{
    // A sale listing that says nothing of its daylight, fitting-out, school district or advantages.
    houses().setHouses(
        { { { "recordId", "S" }, { "recordTypeName", "2" }, { "price", "260" }, { "houseDesc", "满五唯一。" } } });
    auto page = openHouse("S");
    auto table = page->table();
    // Scrolling to row 4 lays out all five rows of section 1, so every cell can be fetched.
    table->scrollToRowAtIndexPath(ui::IndexPath::forRow(4, 1), ui::TableViewScrollPosition::Bottom, false);
    window->layoutIfNeeded();
    std::vector<ui::Rect> titles;
    for (int row = 0; row < 5; ++row) {
        auto cell = std::dynamic_pointer_cast<BuildingsServicesBuildingInfoTableViewCell>(
            table->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 1)));
        ASSERT_TRUE(cell) << row;
        // Every row is at least 21 + 2*5 = 31 points tall, even when its value is empty.
        EXPECT_GE(page->sizeCellHeight(ui::IndexPath::forRow(row, 1)), 21 + 2 * 5) << row;
        titles.push_back(cell->title()->convertRectToView(cell->title()->bounds(), nullptr));
        if (row > 0) {
            // Each title starts no higher than the previous title ends, so none overlap.
            EXPECT_GE(titles[row].minY(), titles[row - 1].maxY()) << cell->title()->text();
        }
    }
    auto image = render::snapshot(*window);
    harness.snapshot("house-detail-empty-rows");
    // Each title is a line of ink of its own: five bands down the title column, none run together.
    ui::Rect column(titles.front().minX(), titles.front().minY(), titles.front().width(),
        titles.back().maxY() - titles.front().minY());
    // A pixel row counts as ink when any pixel in the title column has all channels below 200; a
    // band begins where ink follows a blank row. Five separate titles give 5, and titles that run
    // together give fewer.
    int bands = 0;
    bool inBand = false;
    // Points are multiplied by the image scale to get pixel coordinates.
    int y0 = static_cast<int>(column.minY() * image.scale()), y1 = static_cast<int>(column.maxY() * image.scale());
    int x0 = static_cast<int>(column.minX() * image.scale()), x1 = static_cast<int>(column.maxX() * image.scale());
    for (int y = y0; y < y1; ++y) {
        bool ink = false;
        for (int x = x0; x < x1 && !ink; ++x) {
            auto c = pixels::at(image, x, y);
            ink = c.red < 200 && c.green < 200 && c.blue < 200;
        }
        bands += ink && !inBand;
        inBand = ink;
    }
    EXPECT_EQ(bands, 5);
}

TEST_F(HousePages, ShowcaseFiltersSendOnlyChosenOptions)
{
    auto page = std::make_shared<BuildingsServicesBuildingShowViewController>();
    show(page);
    // The showcase loads the stub's three projects on appearing.
    ASSERT_EQ(page->buildingShowListArray().size(), 3u);
    auto first = requestsTo(kProjectListPath).back();
    // The first request carries no price or status and asks for pages of 10.
    EXPECT_FALSE(first.param("minPrice")) << "no price before a choice";
    EXPECT_FALSE(first.param("salesStatus"));
    EXPECT_EQ(first.param("pageSize"), "10");
    auto cell = std::static_pointer_cast<BuildingsServicesBuildingShowTableViewCell>(
        page->buildingShowTableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(2, 0)));
    // The third project has no price: "暂无报价" is shown and the status label is hidden.
    EXPECT_EQ(cell->amountLabel()->text(), "暂无报价");
    EXPECT_TRUE(cell->statusLabel()->isHidden());
    harness.snapshot("building-show");

    auto& dropDown = *page->dropDown();
    EXPECT_EQ(dropDown.filterData(2), (std::vector<std::string> { "在售", "待售", "售罄", "显示全部" }));
    harness.tap(dropDown.filterView()->buttonWithTag(1));
    EXPECT_TRUE(dropDown.isOpen());
    harness.snapshot("building-show-filter");
    // Price row 7 sends minPrice 0 and maxPrice 9223372036854775807, the largest 64-bit signed
    // value.
    dropDown.chooseRow(7);
    settle();
    auto request = requestsTo(kProjectListPath).back();
    EXPECT_EQ(request.param("minPrice"), "0");
    EXPECT_EQ(request.param("maxPrice"), "9223372036854775807");

    // A price row and a status row combine: row 5 gives 25000 to 30000, status row 0 gives SS1,
    // and the list narrows to one project.
    dropDown.toggle({ "1" });
    dropDown.chooseRow(5);
    settle();
    dropDown.toggle({ "2" });
    dropDown.chooseRow(0);
    settle();
    request = requestsTo(kProjectListPath).back();
    EXPECT_EQ(request.param("minPrice"), "25000");
    EXPECT_EQ(request.param("maxPrice"), "30000");
    EXPECT_EQ(request.param("salesStatus"), "SS1");
    ASSERT_EQ(page->buildingShowListArray().size(), 1u);
    EXPECT_EQ(page->buildingShowListArray()[0].projectName, "湖光新城");

    // Status row 3, "显示全部", removes salesStatus from the request.
    dropDown.toggle({ "2" });
    dropDown.chooseRow(3);
    settle();
    EXPECT_FALSE(requestsTo(kProjectListPath).back().param("salesStatus")) << "显示全部 sends no status";

    // pushedBy runs the action and returns the class name of the screen it pushed, "" if none.
    EXPECT_EQ(pushedBy([&] {
        page->didSelectRowAtIndexPath(*page->buildingShowTableView(), ui::IndexPath::forRow(0, 0));
    }), "BuildingsServicesBuildingInfoViewController");
}

TEST_F(HousePages, ShowcaseWithoutSelectorsSendsNoStatusAndPagesByTen)
{
    // The selector answers with an empty body, so title 2 has no options and choosing its row 0
    // sends no status.
    server.handle(kProjectSelectorPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 200, "text/xml", "" }; });
    std::vector<operatorstub::HouseService::Item> projects;
    // Ten projects make exactly a full page, so the footer does not show the end yet.
    for (int i = 0; i < 10; ++i)
        projects.push_back({ { "projectId", "P" + std::to_string(i) }, { "projectName", "楼" + std::to_string(i) } });
    houses().setProjects(projects);
    auto page = std::make_shared<BuildingsServicesBuildingShowViewController>();
    show(page);
    EXPECT_TRUE(page->dropDown()->filterData(2).empty());
    page->chooseFilter(2, 0);
    settle();
    EXPECT_FALSE(requestsTo(kProjectListPath).back().param("salesStatus")) << "a row of no list chooses nothing";
    EXPECT_FALSE(page->buildingShowTableView()->loadMoreFooter()->hasNoMoreData());
    // Loading more asks for page 2; after its reply the footer shows that there is no more data.
    page->loadMore();
    settle();
    EXPECT_EQ(requestsTo(kProjectListPath).back().param("pageNum"), "2");
    EXPECT_TRUE(page->buildingShowTableView()->loadMoreFooter()->hasNoMoreData());
}

TEST_F(HousePages, BuildingDetailShowsFactsPicturesAndPlans)
{
    auto page = std::make_shared<BuildingsServicesBuildingInfoViewController>();
    page->setProjectId("P01");
    show(page);
    // P01 has every fact, so price, status, pictures and floor plans are all filled and the
    // default background is hidden.
    EXPECT_EQ(page->price()->text(), "均价28000元/㎡");
    EXPECT_FALSE(page->state()->isHidden());
    EXPECT_EQ(page->tableSection2Data().at(7).at("text"), "1200户");
    EXPECT_EQ(page->tableSection2Data().at(12).at("text"), "3.5元/平米/月");
    EXPECT_EQ(page->pictures().size(), 2u);
    EXPECT_TRUE(page->defaultBg()->isHidden());
    EXPECT_EQ(page->apartments().size(), 2u);
    // Row 8 of section 1 holds a long floor text, so it is taller than the 44-point default.
    EXPECT_GT(page->heightForRowAtIndexPath(*page->table(), ui::IndexPath::forRow(8, 1)), 44) << "a long floor text";
    harness.snapshot("building-info");

    // P03 has no price and no pictures: the default background shows, the picture area is 20
    // points tall and the footer 105.
    page = std::make_shared<BuildingsServicesBuildingInfoViewController>();
    page->setProjectId("P03");
    show(page);
    EXPECT_EQ(page->price()->text(), "");
    EXPECT_TRUE(page->pictures().empty());
    EXPECT_FALSE(page->defaultBg()->isHidden());
    EXPECT_DOUBLE_EQ(page->collectionHeight(), 20);
    EXPECT_DOUBLE_EQ(page->tableFooter()->frame().height(), 105);
}

TEST_F(HousePages, RentListFiltersAndEstatePicker)
{
    auto page = std::make_shared<HousesServicesTradeViewController>();
    page->setRecordType("1");
    show(page);
    // Record type "1" titles the page "租房". The first request takes projectId 7 from the stored
    // user value and the largest maxPrice, with no layout filter.
    EXPECT_EQ(page->title(), "租房");
    auto first = requestsTo(kHouseListPath).back();
    EXPECT_EQ(first.param("projectId"), "7");
    EXPECT_EQ(first.param("maxPrice"), "9223372036854775807");
    EXPECT_FALSE(first.param("roomTypeId"));
    EXPECT_EQ(page->buyListArray().size(), 3u);
    harness.snapshot("house-rent-list");

    auto& dropDown = *page->dropDown();
    // Title 2 is the price filter: row 1 sends 1000 to 2000 and leaves one house.
    dropDown.toggle({ "2" });
    dropDown.chooseRow(1);
    settle();
    auto request = requestsTo(kHouseListPath).back();
    EXPECT_EQ(request.param("minPrice"), "1000");
    EXPECT_EQ(request.param("maxPrice"), "2000");
    EXPECT_EQ(page->buyListArray().size(), 1u);

    // Title 3 is the layout filter: row 1 sends RT2, and row 3, "显示全部", drops roomTypeId.
    dropDown.toggle({ "3" });
    dropDown.chooseRow(1);
    settle();
    EXPECT_EQ(requestsTo(kHouseListPath).back().param("roomTypeId"), "RT2");
    dropDown.toggle({ "3" });
    dropDown.chooseRow(3);
    settle();
    EXPECT_FALSE(requestsTo(kHouseListPath).back().param("roomTypeId")) << "显示全部 drops the layout";

    // Title 1 opens the estate picker instead of a list, and the drop-down stays closed.
    EXPECT_EQ(pushedBy([&] { page->FilterTableData(*dropDown.filterView(), { "1" }); }), "SelectNeighborhoodViewController");
    EXPECT_FALSE(dropDown.isOpen());
    // The chosen estate changes only this page's projectId and its title 1 button; the stored user
    // value stays 7.
    page->setSelectedNeighborhoodId(std::string("8"), std::string("西湖印象"), std::string("qr"));
    settle();
    EXPECT_EQ(requestsTo(kHouseListPath).back().param("projectId"), "8");
    EXPECT_EQ(dropDown.filterView()->buttonWithTag(1)->title(ui::Normal), "西湖印象");
    EXPECT_EQ(foundation::UserDefaults::standard().string("projectId"), "7") << "the user's estate stays";
}

TEST_F(HousePages, HouseRowsShowKindAndPriceFormats)
{
    struct Case {
        operatorstub::HouseService::Item house;
        std::string amount, status;
    };
    // One cell is reused for every case, so each load must overwrite both labels.
    auto cell = HouseServiceAgentTableViewCell::make();
    // Type 2 gives 万 and "在售", and type 0 gives 元/月 although its priceType is 2. Type 1 with
    // priceType 1 gives 元/天, and a house with only a price shows 元/天 and "租房".
    for (auto& [house, amount, status] :
        std::vector<Case> { { { { "recordType", "2" }, { "priceType", "2" }, { "price", "260" } }, "￥260万", "在售" },
            { { { "recordType", "0" }, { "priceType", "2" }, { "price", "1800" } }, "￥1800元/月", "租房" },
            { { { "recordType", "1" }, { "priceType", "1" }, { "price", "150" } }, "￥150元/天", "租房" },
            { { { "price", "150" } }, "￥150元/天", "租房" } }) {
        cell->loadCellData(HouseListModel(house));
        EXPECT_EQ(cell->amountLabel()->text(), amount);
        EXPECT_EQ(cell->statusLabel()->text(), status);
    }
}

TEST_F(HousePages, MakersOpenTheHousePagesNothingElseOpens)
{
    // The makers are registered in Screens::shared before any is used.
    registerNeighbourhoodScreens();
    auto& screens = Screens::shared();
    auto menu = Screens::make(screens.houseAgency, "houseAgency");
    ASSERT_TRUE(menu);
    show(menu);
    auto agency = std::static_pointer_cast<HousesServicesHouseAgencyViewController>(menu);
    // Menu row 1 pushes the trade list with record type "2".
    EXPECT_EQ(pushedBy([&] { agency->selectRow(1); }), "HousesServicesTradeViewController");
    EXPECT_EQ(std::static_pointer_cast<HousesServicesTradeViewController>(topScreen())->recordType(), "2");
    navigation->popViewController(false);
    // Signed out, row 2 pushes nothing and the not-signed-in alert appears instead.
    signOut();
    EXPECT_EQ(pushedBy([&] { agency->selectRow(2); }), "");
    EXPECT_EQ(alertMessage(), "亲，您还没有登录");
    ASSERT_TRUE(Screens::make(screens.buildingShow, "buildingShow"));
    // The building-info maker passes its string argument on as the page's project id.
    auto info = Screens::make(screens.buildingInfo, "buildingInfo", std::string("P01"));
    ASSERT_TRUE(info);
    EXPECT_EQ(std::static_pointer_cast<BuildingsServicesBuildingInfoViewController>(info)->projectId(), "P01");
}


TEST_F(HousePages, TheMenuRowsShowTheirPictures)
{
    registerNeighbourhoodScreens();
    auto menu = Screens::make(Screens::shared().houseAgency, "houseAgency");
    ASSERT_TRUE(menu);
    show(menu);
    auto agency = std::static_pointer_cast<HousesServicesHouseAgencyViewController>(menu);
    window->layoutIfNeeded();
    auto image = render::snapshot(*window);
    harness.snapshot("house-menu");
    for (int row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<PersonalCenterMeCell>(agency->table()->cellForRowAtIndexPath({ 0, row }));
        ASSERT_TRUE(cell);
        SCOPED_TRACE(cell->label()->text());
        // The icon's frame in window coordinates, so it lines up with the window snapshot.
        auto icon = cell->icon()->convertRectToView(cell->icon()->bounds(), nullptr);
        // The orange line drawing of the personal centre's menu, where the gap was.
        int orange = 0;
        pixels::forEach(image, icon, [&](int x, int y) {
            // Counts pixels within 30 of the orange; more than 60 means an icon is drawn in that
            // place rather than an empty gap.
            orange += pixels::near(pixels::at(image, x, y), { 245, 164, 37, 255 }, 30);
        });
        EXPECT_GT(orange, 60);
    }
}

}
