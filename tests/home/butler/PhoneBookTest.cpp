#include "home/butler/UserfulTelNoCellTableViewCell.h"
#include "home/butler/UserfulTelNoListViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshControl.h"
#include "tests/home/RepairFixture.h"

namespace {

using namespace repairtest;

class PhoneBook : public RepairFixture {
protected:
    // Returns the cell at that row of section 0, or null when that row's cell is not a phone book
    // cell.
    std::shared_ptr<UserfulTelNoCellTableViewCell> row(UserfulTelNoListViewController& page, int index)
    {
        return std::dynamic_pointer_cast<UserfulTelNoCellTableViewCell>(
            page.table()->cellForRowAtIndexPath(ui::IndexPath { 0, index }));
    }
};

TEST_F(PhoneBook, ListsTheProjectsNumbersAndDialsThem)
{
    auto page = show(std::make_shared<UserfulTelNoListViewController>());
    EXPECT_EQ(page->title(), "办事通");
    auto request = server.lastRequestTo(Repairs::kPhoneBookPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(params(*request), (std::vector<std::string> { "projectId=7" }));
    ASSERT_EQ(page->telDataArray().size(), 4u);
    EXPECT_FALSE(frontAlert());

    struct Case {
        int row;
        const char* name;
        const char* number;
        const char* address;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        { 0, "物业服务中心", "0571-88886600", "阳光花园1栋底商101", { "tel://0571-88886600" } },
        { 1, "24小时维修热线", "0571-88886601", "暂无地址", { "tel://0571-88886601" } },
        { 2, "小区监控室", "+86-13900139000", "阳光花园南门岗亭", { "tel://+86-13900139000" } },
        { 3, "社区居委会", "0571 8888 6602", "文三路99号", { "tel://057188886602" } },
    };
    harness.snapshot("repair-phone-book");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting the URLs opened before the tap lets the check see only the one this tap opened.
        auto before = ui::Application::shared().openedURLs().size();
        auto cell = row(*page, c.row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->addressLabel()->text(), c.name);
        EXPECT_EQ(cell->telNoLabel()->text(), c.number);
        EXPECT_EQ(cell->detailAddressLabel()->text(), c.address);
        ASSERT_TRUE(harness.tap(cell->dialButton()));
        auto& opened = ui::Application::shared().openedURLs();
        EXPECT_EQ(std::vector<std::string>(opened.begin() + static_cast<long>(before), opened.end()), c.opened);
        if (!c.opened.empty()) {
            // Declining each call prompt keeps any call from being placed, which the check after
            // the loop relies on.
            ASSERT_TRUE(harness.pressAlertButton("取消"));
        }
    }
    EXPECT_TRUE(ui::Application::shared().placedCalls().empty()) << "the prompt was turned down";

    // The phone's call prompt: choosing to call records the number.
    ASSERT_TRUE(harness.tap(row(*page, 0)->dialButton()));
    ASSERT_TRUE(harness.pressAlertButton("呼叫"));
    EXPECT_EQ(ui::Application::shared().placedCalls(), (std::vector<std::string> { "0571-88886600" }));
}

TEST_F(PhoneBook, AnEstateWithoutNumbersSaysSoAfterEachPull)
{
    foundation::UserDefaults::standard().setString("projectId", "8");
    auto page = show(std::make_shared<UserfulTelNoListViewController>());
    EXPECT_TRUE(page->telDataArray().empty());
    // The first alert comes from the initial load and the second from the first pull. Each pull
    // must end its refreshing state even though nothing was found, and the second pull's alert is
    // the one dismissed after the loop.
    for (int pull = 0; pull < 2; ++pull) {
        auto alert = frontAlert();
        ASSERT_TRUE(alert) << pull;
        EXPECT_EQ(alert->title(), "提示");
        EXPECT_EQ(alert->message(), "亲，该社区暂时没有办事电话哦~");
        EXPECT_EQ(alert->numberOfButtons(), 1);
        ASSERT_TRUE(harness.pressAlertButton("取消"));
        page->table()->refreshHeader()->beginRefreshing();
        settle();
        EXPECT_FALSE(page->table()->refreshHeader()->isRefreshing());
    }
    ASSERT_TRUE(harness.pressAlertButton("取消"));

    // Another project chosen, the next pull lists its numbers.
    foundation::UserDefaults::standard().setString("projectId", "7");
    page->table()->refreshHeader()->beginRefreshing();
    settle();
    EXPECT_EQ(page->projectId(), "7");
    EXPECT_EQ(page->telDataArray().size(), 4u);
    EXPECT_FALSE(frontAlert());
}

TEST_F(PhoneBook, AFailedLoadKeepsTheListAndStopsThePull)
{
    auto page = show(std::make_shared<UserfulTelNoListViewController>());
    ASSERT_EQ(page->telDataArray().size(), 4u);
    operatorstub::Reply error;
    error.status = 500;
    // Every later phone book request now fails with status 500.
    server.handle(Repairs::kPhoneBookPath, [error](const operatorstub::RecordedRequest&) { return error; });
    page->table()->refreshHeader()->beginRefreshing();
    settle();
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_FALSE(page->table()->refreshHeader()->isRefreshing());
    // The four rows from the first load stay after the failed pull.
    EXPECT_EQ(page->telDataArray().size(), 4u);
}

}
