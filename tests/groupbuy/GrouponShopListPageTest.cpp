/*
 * Tests the list of shops where a group-buy goods item can be used. For a goods id, the page loads
 * shops from the test server, fills each cell, and dials a shop's number by opening a tel URL
 * through the application. dialToShop is also tested directly: some numbers open nothing, and
 * spaces are dropped from one that is dialled. An empty reply gives no toast, while a failed load
 * gives the network toast.
 */
#include "groupbuy/GrouponShop.h"
#include "groupbuy/GrouponShopListTableViewCell.h"
#include "groupbuy/GrouponShopListViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

namespace {

using namespace groupbuytest;

class GrouponShopListPage : public GroupbuyPageFixture {
protected:
    // The goods id is set before show, since the load on showing uses it.
    std::shared_ptr<GrouponShopListViewController> open(const std::string& goodsId)
    {
        page = std::make_shared<GrouponShopListViewController>();
        page->setGoodsId(goodsId);
        show(page);
        return page;
    }

    std::shared_ptr<GrouponShopListTableViewCell> row(int index)
    {
        return std::dynamic_pointer_cast<GrouponShopListTableViewCell>(
            page->tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, index }));
    }

    std::shared_ptr<GrouponShopListViewController> page;
};

TEST_F(GrouponShopListPage, ListsTheShopsAndDialsThem)
{
    open("T2001");
    EXPECT_EQ(page->title(), "适用店铺");
    ASSERT_EQ(page->shopDataArray().size(), 2u);
    auto first = row(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->shopNameLabel()->text(), "洁净家政服务（会所店）");
    EXPECT_EQ(first->shopTelLabel()->text(), "0571-88886666");
    EXPECT_EQ(first->addressLabel()->text(), "阳光花园会所一楼");
    harness.snapshot("groupon-shops");
    harness.tap(row(1)->dialBtn());
    // The dial button of row 1 opens that shop's number as a tel URL.
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { "tel://+86-13800138000" }));
}

TEST_F(GrouponShopListPage, EmptyRepliesAndNumbersThatCannotBeDialled)
{
    clearToast();
    open("NOPE");
    EXPECT_TRUE(page->shopDataArray().empty());
    EXPECT_EQ(lastToast(), "") << "an empty list says nothing";

    struct Case {
        const char* telNo;
        std::vector<std::string> opened;
    } cases[] {
        { "", {} },
        { "0571-1234;call", {} },
        { "javascript:alert(1)", {} },
        { "0571 8888 6666", { "tel://057188886666" } },
    };
    for (auto& c : cases) {
        // Opened URLs are cleared between cases so each case sees only its own.
        ui::Application::shared().reset();
        GrouponShopListViewController::dialToShop(c.telNo);
        EXPECT_EQ(ui::Application::shared().openedURLs(), c.opened) << c.telNo;
    }

    // With the server stopped the load fails: the network toast shows and the list stays empty.
    server.stop();
    open("T2001");
    EXPECT_EQ(lastToast(), kNetworkToast);
    EXPECT_TRUE(page->shopDataArray().empty());
}

}
