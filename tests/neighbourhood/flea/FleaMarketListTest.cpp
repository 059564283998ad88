/*
 * Drives the flea-market list and the resident's own list against the stub server. Tests check the
 * query parameters sent, the rows kept, paging through the load-more footer, searching, category
 * filtering, opening the detail and the form, and deleting. Project 7 starts with three approved
 * demo items, and the helpers add more items, read the last list request's parameters and make the
 * page reappear. A replaced stub handler answers every later request, so tests put the real
 * handler back when later steps need real data.
 */
#include "mall/GoodsCatagoryViewController.h"
#include "neighbourhood/flea/FleaMarketDetailViewController.h"
#include "neighbourhood/flea/FleaMarketListTableViewCell.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TextField.h"
#include "tests/neighbourhood/FleaMarketFixture.h"

#include <algorithm>

namespace {

using namespace fleatest;
using Strings = std::vector<std::string>;

class FleaMarketList : public FleaMarketFixture {
protected:
    // Reduces rows to their ids, with an empty string for a row without one, so whole lists
    // compare in order.
    static Strings ids(const std::vector<std::shared_ptr<FleaCommodityListModel>>& rows)
    {
        Strings made;
        for (auto& row : rows)
            made.push_back(row->stId.value_or(""));
        return made;
    }

    // Returns the parameters of the latest list request, or an empty list when no list request was
    // made.
    Strings listParams() const
    {
        auto request = server.lastRequestTo(Flea::kListPath);
        return request ? params(*request) : Strings {};
    }

    void addApproved(int count, const std::string& projectId = "7")
    {
        for (int i = 0; i < count; ++i)
            flea().addItem(item("many-" + std::to_string(i), "物品" + std::to_string(i), "1", "1002", projectId));
    }

    // The page comes back on screen, as after the detail, the category picker or the form.
    template<class Page> void comeBack(Page& page)
    {
        // viewWillAppear is called directly, as it is when the page returns to the top, and settle
        // lets the reload it starts be answered.
        page.viewWillAppear(false);
        settle();
    }
};

TEST_F(FleaMarketList, ShowsTheProjectsApprovedItemsNewestFirstWithTheirRows)
{
    flea().addItem(item("mine-pending", "待审核的", "0"));
    auto page = show(std::make_shared<FleaMarketListViewController>());
    EXPECT_EQ(page->title(), "物品列表");
    // The first page asks for project 7, page 1 and ten rows. The three approved items come newest
    // first, and the pending item is left out.
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "pageNum=1", "perSize=10" }));
    EXPECT_EQ(server.lastRequestTo(Flea::kListPath)->method, "GET");
    EXPECT_EQ(ids(page->waresArray()), (Strings { "st-7-03", "st-7-02", "st-7-01" }))
        << "approved items of project 7 only";
    EXPECT_TRUE(page->loadMoreFooter()->hasNoMoreData()) << "a short first page ends paging";

    // Row 2 is the oldest item, st-7-01, whose cell shows the first picture under the server's
    // base URL. Row 0, st-7-03, has no picture address and keeps the default image.
    auto cell = std::dynamic_pointer_cast<FleaMarketListTableViewCell>(
        page->tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, 2 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->waresTitle()->text(), "九成新自行车");
    EXPECT_EQ(cell->waresPrice()->text(), "￥260.00");
    EXPECT_EQ(cell->address()->text(), "杭州市");
    EXPECT_EQ(cell->publishTime()->text(), "2026-11-20 09:30:00");
    EXPECT_EQ(cell->pictureAddress(), server.baseURL() + "files/flea/bike.jpg") << "the first picture, on this port";
    EXPECT_GT(cell->waresTitleHight(), 0);
    auto noPicture = std::dynamic_pointer_cast<FleaMarketListTableViewCell>(
        page->tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(noPicture);
    EXPECT_EQ(noPicture->pictureAddress(), "");
    EXPECT_EQ(noPicture->waresImg()->image().name(), "DefaultImg");
}

TEST_F(FleaMarketList, SearchAndCategoryNarrowTheListAndComingBackReloadsPageOne)
{
    auto page = show(std::make_shared<FleaMarketListViewController>());
    page->searchTextField()->setText("自行车");
    ASSERT_TRUE(harness.tap(page->searchButton()));
    settle();
    // The search text goes as title, between projectId and the paging parameters, and only st-7-01
    // matches.
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "title=自行车", "pageNum=1", "perSize=10" }));
    EXPECT_EQ(ids(page->waresArray()), (Strings { "st-7-01" }));

    // The return key searches as the button does; an empty field lists everything.
    page->searchTextField()->setText("");
    page->textFieldShouldReturn(*page->searchTextField());
    settle();
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "pageNum=1", "perSize=10" }));
    EXPECT_EQ(page->waresArray().size(), 3u);

    // The category picker opens in flea-market mode; its choice applies when the list comes back.
    ASSERT_TRUE(harness.tap(page->filterButton()));
    auto picker = std::dynamic_pointer_cast<GoodsCatagoryViewController>(topScreen());
    ASSERT_TRUE(picker) << topClass();
    EXPECT_EQ(picker->eGoodsCategoryModule(), 1);
    // Back without a choice reloads the list; that reload is answered before the choice is made, so the
    // server sees the two lists in order.
    navigation->popViewController(false);
    settle();
    GoodsCategoryModel furniture;
    furniture.categoryId = "511";
    furniture.categoryName = "家具";
    // The choice is set on the list directly, as the picker would. The reappearance then sends it
    // as gcId=511, and only st-7-02 is in that category.
    page->setSelectedGoodsCategory(furniture);
    comeBack(*page);
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "gcId=511", "pageNum=1", "perSize=10" }));
    EXPECT_EQ(ids(page->waresArray()), (Strings { "st-7-02" }));

    // An empty root reply empties the rows and shows the no-items toast rather than keeping the
    // old rows.
    server.handle(Flea::kListPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<root/>";
        return reply;
    });
    comeBack(*page);
    EXPECT_TRUE(page->waresArray().empty());
    EXPECT_EQ(lastToast(), "暂无跳蚤市场物品");
}

TEST_F(FleaMarketList, LoadMoreAsksForTheNextPageOnlyAfterFullPages)
{
    addApproved(7); // with the three demo items: 10, exactly one full page
    auto page = show(std::make_shared<FleaMarketListViewController>());
    ASSERT_EQ(page->waresArray().size(), 10u);
    EXPECT_FALSE(page->loadMoreFooter()->hasNoMoreData());

    clearToast();
    // After a full first page loadMore asks for page 2. The empty answer keeps the ten rows, moves
    // pageNum to 2, shows no empty toast and marks no more data.
    page->loadMore();
    settle();
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "pageNum=2", "perSize=10" }));
    EXPECT_EQ(page->waresArray().size(), 10u) << "an empty next page changes nothing";
    EXPECT_EQ(page->pageNum(), 2);
    EXPECT_EQ(lastToast(), "") << "the list is not empty";
    EXPECT_TRUE(page->loadMoreFooter()->hasNoMoreData());

    server.clearRequests();
    // Now pageNum is 2 with ten rows held against the 2 × 10 = 20 a full second page would give,
    // so loadMore sends nothing.
    page->loadMore();
    settle();
    EXPECT_TRUE(server.requestsTo(Flea::kListPath).empty()) << "20 rows were not loaded";

    // Coming back from a detail starts again at page 1, dropping later pages.
    addApproved(5);
    // Five more items make fifteen. The reload resets pageNum to 1 and shows ten, and the next
    // loadMore brings the last five, a short page that ends paging.
    comeBack(*page);
    EXPECT_EQ(page->pageNum(), 1);
    EXPECT_EQ(page->waresArray().size(), 10u);
    page->loadMore();
    settle();
    EXPECT_EQ(page->waresArray().size(), 15u);
    EXPECT_TRUE(page->loadMoreFooter()->hasNoMoreData());
}

TEST_F(FleaMarketList, AnOlderSearchAnsweringLateIsDropped)
{
    addApproved(12);
    auto page = show(std::make_shared<FleaMarketListViewController>());
    // The search for "自行车" answers after the plain list that was asked for after it.
    server.handle(Flea::kListPath, [this](const operatorstub::RecordedRequest& request) {
        // The real answer is built first, and only the title search is delayed by 400 ms so it
        // arrives last.
        auto reply = flea().tradingList(request);
        if (request.param("title") == "自行车")
            reply.delay = 400ms;
        return reply;
    });
    page->searchTextField()->setText("自行车");
    // Both searches are sent before settling. The second, with an empty field, answers first with
    // ten of the fifteen items, and the late title search must not replace them.
    page->searchBtnClickHandler();
    page->searchTextField()->setText("");
    page->searchBtnClickHandler();
    settle();
    EXPECT_EQ(page->waresArray().size(), 10u) << "the newer request's rows stay";
    EXPECT_EQ(page->pageNum(), 1);

    // A failed next page keeps the rows and lets load-more try the same page again.
    server.handle(Flea::kListPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
    page->loadMore();
    settle();
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_EQ(page->waresArray().size(), 10u);
    // The real handler is restored so the retry of page 2 gets the remaining five of the fifteen
    // items.
    server.handle(Flea::kListPath, [this](const operatorstub::RecordedRequest& request) {
        return flea().tradingList(request);
    });
    page->loadMore();
    settle();
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "pageNum=2", "perSize=10" }));
    EXPECT_EQ(page->waresArray().size(), 15u);
}

TEST_F(FleaMarketList, WithoutAProjectNothingIsAsked)
{
    foundation::UserDefaults::standard().remove("projectId");
    // With no stored project the list shows a toast and sends no list request.
    auto page = show(std::make_shared<FleaMarketListViewController>());
    EXPECT_EQ(lastToast(), "请选择小区");
    EXPECT_TRUE(server.requestsTo(Flea::kListPath).empty());
}

TEST_F(FleaMarketList, RowsOpenTheirDetailAndThePublishButtonTheForm)
{
    auto page = show(std::make_shared<FleaMarketListViewController>());
    // Rows are newest first, so row 1 is st-7-02, and its id becomes the detail's order id.
    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath { 0, 1 });
    auto detail = std::dynamic_pointer_cast<FleaMarketDetailViewController>(topScreen());
    ASSERT_TRUE(detail) << topClass();
    EXPECT_EQ(detail->orderId(), "st-7-02");
    navigation->popViewController(false);
    settle();

    ASSERT_TRUE(harness.tap(page->publishButton()));
    // The publish button pushes the form, checked here by its class name.
    EXPECT_EQ(topClass(), "FleaMarketPublishViewController");
}

// On top of the list fixture this adds two items of user 1001 in project 7, one approved and one
// pending, and one approved item of theirs in project 8. The own list can then show both states
// and leave out other projects.
class MyFleaMarket : public FleaMarketList {
protected:
    void SetUp() override
    {
        FleaMarketList::SetUp();
        flea().addItem(item("mine-1", "我的旧台灯", "1"));
        flea().addItem(item("mine-2", "我的待审核", "0"));
        flea().addItem(item("mine-other-project", "别的小区", "1", "1001", "8"));
    }

    void swipeDelete(MyFleaMarketViewController& page, int row)
    {
        // Commits a delete on the given row as a swipe would, then waits for the delete request to
        // be answered.
        page.commitEditingStyle(*page.tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath { 0, row });
        settle();
    }
};

TEST_F(MyFleaMarket, ListsTheResidentsOwnItemsWhateverTheirState)
{
    auto page = show(std::make_shared<MyFleaMarketViewController>());
    EXPECT_EQ(page->title(), "我的跳蚤市场");
    // The own list sends userId=1001 after projectId and shows both states newest first, without
    // the project 8 item. Its rows can be edited for deletion.
    EXPECT_EQ(listParams(), (Strings { "projectId=7", "userId=1001", "pageNum=1", "perSize=10" }));
    EXPECT_EQ(ids(page->waresArray()), (Strings { "mine-2", "mine-1" }));
    EXPECT_TRUE(page->canEditRowAtIndexPath(*page->tableView(), ui::IndexPath { 0, 0 }));

    page->didSelectRowAtIndexPath(*page->tableView(), ui::IndexPath { 0, 0 });
    auto detail = std::dynamic_pointer_cast<FleaMarketDetailViewController>(topScreen());
    ASSERT_TRUE(detail) << topClass();
    EXPECT_EQ(detail->orderId(), "mine-2");
}

TEST_F(MyFleaMarket, SignedOutNothingIsListedAndTheSignInGateShows)
{
    signOut();
    // Signed out, the page sends no list request, shows the sign-in alert and keeps no rows.
    auto page = show(std::make_shared<MyFleaMarketViewController>());
    EXPECT_TRUE(server.requestsTo(Flea::kListPath).empty()) << "never everyone's items";
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "亲，您还没有登录");
    EXPECT_TRUE(page->waresArray().empty());
}

TEST_F(MyFleaMarket, AResidentWithoutItemsIsTold)
{
    signIn();
    // In project 8 only the resident's item is listed, not the one of user 1004. Project 9 holds
    // none, so the reload empties the rows and shows the no-published-items toast.
    foundation::UserDefaults::standard().setString("projectId", "8");
    flea().addItem(item("not-mine", "邻居的", "1", "1004", "8"));
    auto page = show(std::make_shared<MyFleaMarketViewController>());
    ASSERT_EQ(ids(page->waresArray()), (Strings { "mine-other-project" }));
    foundation::UserDefaults::standard().setString("projectId", "9");
    page->getWaresDataFromServer();
    settle();
    EXPECT_TRUE(page->waresArray().empty());
    EXPECT_EQ(lastToast(), "您还未发布过商品");
}

TEST_F(MyFleaMarket, ADeletedRowGoesOnlyWhenTheServerConfirms)
{
    auto page = show(std::make_shared<MyFleaMarketViewController>());
    ASSERT_EQ(page->waresArray().size(), 2u);

    // The server is down: the row stays and the resident is told.
    server.handle(Flea::kDeletePath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
    // Row 1 is mine-1. The failed delete keeps it both in the list and on the server.
    swipeDelete(*page, 1);
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_EQ(ids(page->waresArray()), (Strings { "mine-2", "mine-1" }));
    EXPECT_TRUE(flea().item("mine-1"));

    server.handle(Flea::kDeletePath, [this](const operatorstub::RecordedRequest& request) {
        return flea().delTrading(request);
    });
    // With the real handler the delete goes as a POST carrying stId and userId. The row leaves the
    // array and the table only after that answer.
    swipeDelete(*page, 1);
    auto sent = server.lastRequestTo(Flea::kDeletePath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(params(*sent), (Strings { "stId=mine-1", "userId=1001" }));
    EXPECT_EQ(ids(page->waresArray()), (Strings { "mine-2" }));
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_FALSE(flea().item("mine-1"));
}

TEST_F(MyFleaMarket, AnotherResidentsItemIsRefusedAndItsRowStays)
{
    // A list that shows someone else's item (as a stale or tampered reply would).
    server.handle(Flea::kListPath, [this](const operatorstub::RecordedRequest& request) {
        // The copy's userId becomes 1002, so the stub answers with that user's items, here only
        // st-7-01.
        auto forged = request;
        for (auto& [key, value] : forged.params) {
            if (key == "userId")
                value = "1002";
        }
        return flea().tradingList(forged);
    });
    auto page = show(std::make_shared<MyFleaMarketViewController>());
    ASSERT_EQ(ids(page->waresArray()), (Strings { "st-7-01" }));
    swipeDelete(*page, 0);
    // The page still sends user 1001 with the delete, so the server refuses: the item and its row
    // stay, and the failure toast shows.
    EXPECT_EQ(params(*server.lastRequestTo(Flea::kDeletePath)), (Strings { "stId=st-7-01", "userId=1001" }));
    EXPECT_TRUE(flea().item("st-7-01")) << "refused by the server";
    EXPECT_EQ(page->waresArray().size(), 1u);
    EXPECT_EQ(lastToast(), kServiceFailureText);
}

}
