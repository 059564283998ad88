/*
 * Tests two more address pages with the house-register fixture. The owner-authentication page
 * shows a RoadData record and posts its relate id with the typed phone. The search page asks the
 * register by building, unit, floor and room, loads further pages through the table's load-more
 * footer, and hands a tapped record to its didFinishSelectAddress callback. Each page is pushed
 * above a plain controller, so leaving can be checked as a change of the top controller.
 */
#include "account/addresses/PersonalCenterAuthenticationViewController.h"
#include "account/addresses/RoadData.h"
#include "account/addresses/SearchAddressViewController.h"
#include "app/RequestFailure.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "tests/account/addresses/HouseRegisterFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace houseregistertest;
using Fields = operatorstub::Fields;

class OwnerAuthenticationTest : public HouseRegisterFixture {
protected:
    // The record's relate id is what the page sends as addressId; the other fields only fill the
    // read-only fields.
    std::shared_ptr<PersonalCenterAuthenticationViewController> open(const std::string& relateId)
    {
        auto record = std::make_shared<RoadData>();
        record->setProjectName("阳光花园");
        record->setAddress("阳光花园 3栋 1单元 101");
        record->setContactTel("13800138000");
        record->setRelateId(relateId);
        auto page = std::make_shared<PersonalCenterAuthenticationViewController>();
        page->setRoadData(record);
        push(std::make_shared<BaseViewController>());
        push(page);
        return page;
    }

    // Hides the old toast, waits up to 5 s for the HUD to go, then drains the main loop so the
    // toast posted after the reply is shown. When a check refuses before sending, the HUD never
    // shows and the wait returns at once.
    std::string commit(PersonalCenterAuthenticationViewController& page)
    {
        hideToast();
        page.clickCommit();
        EXPECT_TRUE(harness.runUntil([&] { return !page.HUD().isShowing(); }, 5s));
        foundation::RunLoop::main().drain();
        return toastText();
    }
};

TEST_F(OwnerAuthenticationTest, ShowsTheRecordAndSendsThePhoneAsTyped)
{
    apptest::LogCapture log;
    // The relate id comes from the address book, so the server knows this record.
    auto relateId = book().addHouse(kUserId, { .address = "x", .projectId = "7", .buildingId = "h7-3-1-101" });
    auto page = open(relateId);
    EXPECT_EQ(page->title(), "业主认证");
    EXPECT_EQ(page->projectNameTextField()->text(), "阳光花园");
    EXPECT_EQ(page->detailAdressTextField()->text(), "阳光花园 3栋 1单元 101");
    EXPECT_EQ(page->telNumTextField()->text(), "13800138000");
    // The two divider lines are half a point high.
    EXPECT_EQ(page->vLine1()->frame().height(), 0.5);
    EXPECT_EQ(page->vLine3()->frame().height(), 0.5);
    harness.snapshot("owner-authentication");

    // The phone has twelve digits with a leading zero; the page sends it unchanged and leaves the
    // refusal to the server.
    page->telNumTextField()->setText("013912345678");
    EXPECT_EQ(commit(*page), "提交申请失败") << "the server wants the 11 digits; the page sends what was typed";
    EXPECT_EQ(lastRequest("uploadAuthLocation")->params,
        (Fields { { "addressId", relateId }, { "regNumber", "013912345678" } }));
    EXPECT_EQ(lastRequest("uploadAuthLocation")->method, "POST");
    EXPECT_EQ(navigation->topViewController(), page);

    page->telNumTextField()->setText("13912345678");
    EXPECT_EQ(commit(*page), "提交申请成功");
    // On success the page leaves the top of the stack.
    EXPECT_NE(navigation->topViewController(), page);
    // Log lines captured across both commits must never carry the phone.
    for (auto& line : log.lines())
        EXPECT_EQ(line.find("13912345678"), std::string::npos) << line;
}

TEST_F(OwnerAuthenticationTest, RefusesBeforeSendingAndReportsFailures)
{
    struct Case {
        const char* what;
        std::string relateId;
        const char* phone;
        const char* toast;
    };
    // An empty record id is checked before the phone, so with no phone either the id toast still
    // shows. A ten-digit phone is refused like an empty one.
    for (auto& each : std::vector<Case> {
             { "empty record id, good phone", "", "13912345678", "地址ID不正, 请选择正确的地址" },
             { "empty record id, no phone", "", "", "地址ID不正, 请选择正确的地址" },
             { "no phone", "r-1", "", "请输入正确的电话号码" },
             { "ten digits", "r-1", "1391234567", "请输入正确的电话号码" },
         }) {
        auto page = open(each.relateId);
        page->telNumTextField()->setText(each.phone);
        EXPECT_EQ(commit(*page), each.toast) << each.what;
    }
    // None of the four refusals reached the server.
    EXPECT_EQ(requestCount("uploadAuthLocation"), 0u);

    // An id the address book does not know passes the local checks, so the server's refusal gives
    // the failure toast.
    auto page = open("unknown-record");
    EXPECT_EQ(commit(*page), "提交申请失败");
    // An HTTP 503 gives the shared service-failure text, and the page stays.
    server.handle(kModulePath + "uploadAuthLocation", [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 503, "text/plain", "down" };
    });
    EXPECT_EQ(commit(*page), kServiceFailureText);
    EXPECT_EQ(navigation->topViewController(), page);
}

class SearchAddressTest : public HouseRegisterFixture {
protected:
    void SetUp() override
    {
        HouseRegisterFixture::SetUp();
        page = std::make_shared<SearchAddressViewController>();
        // All searches are scoped to project 7 unless a test clears it.
        page->setProjectId(std::string("7"));
        // Collects each record the page hands back, so tests can check what was chosen.
        page->didFinishSelectAddress = [this](const Record& record) { chosen.push_back(record); };
        push(std::make_shared<BaseViewController>());
        push(page);
    }

    void search()
    {
        auto before = requestCount("getHouserInfoByParam");
        hideToast();
        ASSERT_TRUE(harness.tap(page->searchButton()));
        waitFor("getHouserInfoByParam", before + 1, *page);
    }

    // The footer's own start, as scrolling to the end of the list gives it.
    void loadMore()
    {
        auto before = requestCount("getHouserInfoByParam");
        hideToast();
        // Starts the footer directly instead of scrolling to the end of the list.
        page->table()->loadMoreFooter()->beginLoading();
        waitFor("getHouserInfoByParam", before + 1, *page);
    }

    std::string askedPage() const { return lastRequest("getHouserInfoByParam")->param("pageNum").value_or("<none>"); }

    std::vector<std::string> listed() const
    {
        std::vector<std::string> addresses;
        for (auto& record : page->searchResultArray())
            addresses.push_back(record.at("address"));
        return addresses;
    }

    std::shared_ptr<SearchAddressViewController> page;
    std::vector<Record> chosen;
};

TEST_F(SearchAddressTest, SearchesByTheFourFieldsAndPagesOnAtTheEnd)
{
    EXPECT_EQ(page->title(), "地址认证");
    EXPECT_EQ(page->pageIndex(), "1");
    page->buildNumberField()->setText("3");
    search();
    // All four fields are sent even when empty, with page 1 and a page size of 10.
    EXPECT_EQ(lastRequest("getHouserInfoByParam")->params,
        (Fields { { "houseBuiding", "3" }, { "houseCell", "" }, { "houseFloor", "" }, { "houseRoom", "" },
            { "projectId", "7" }, { "pageNum", "1" }, { "perSize", "10" } }));
    EXPECT_EQ(lastRequest("getHouserInfoByParam")->method, "POST");
    // Eight matches, fewer than a page of 10.
    EXPECT_EQ(listed().size(), 8u);
    EXPECT_EQ(listed().front(), "阳光花园 3栋 1单元 101");
    EXPECT_TRUE(harness.findByText("阳光花园 3栋 1单元 101", { .root = page->table().get() }));
    EXPECT_FALSE(page->table()->loadMoreFooter()->isLoading());
    harness.snapshot("search-address");

    // Nothing on page 2: the toast, and still a count on every further scroll.
    loadMore();
    EXPECT_EQ(askedPage(), "2");
    EXPECT_EQ(toastText(), "已加载全部数据");
    EXPECT_EQ(listed().size(), 8u);
    loadMore();
    EXPECT_EQ(askedPage(), "3");
    loadMore();
    EXPECT_EQ(askedPage(), "4");
    EXPECT_EQ(page->pageIndex(), "4");

    // A new search starts from page 1 and replaces the list.
    page->buildNumberField()->setText("");
    page->roomNumberField()->setText("101");
    // A new search sends page 1 again and replaces the list instead of appending to it.
    search();
    EXPECT_EQ(askedPage(), "1");
    EXPECT_EQ(listed(), (std::vector<std::string> { "阳光花园 3栋 1单元 101", "阳光花园 3栋 2单元 101", "阳光花园 5栋 1单元 101" }));

    page->roomNumberField()->setText("909");
    // No room 909 exists, so the table has no rows and the end-of-data toast shows.
    search();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(page->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(toastText(), "已加载全部数据");
}

TEST_F(SearchAddressTest, AFailedLoadMoreAsksForTheSamePageAgain)
{
    page->floorNumberField()->setText("1");
    search();
    auto before = listed();
    // From here on every search request fails.
    server.handle(kModulePath + "getHouserInfoByParam", [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 500, "text/plain", "down" };
    });
    loadMore();
    EXPECT_EQ(askedPage(), "2");
    // The index stays "1" after the failure, so the retry asks for page 2 again.
    EXPECT_EQ(page->pageIndex(), "1");
    EXPECT_EQ(listed(), before) << "the list stays";
    EXPECT_FALSE(page->table()->loadMoreFooter()->isLoading());
    EXPECT_EQ(toastText(), kServiceFailureText);
    // The footer says the failure, never the end of the list, and loads again when asked to.
    auto footer = page->table()->loadMoreFooter();
    // The footer reports a failure, not the end of the data, so it keeps offering to load.
    EXPECT_TRUE(footer->hasFailed());
    EXPECT_FALSE(footer->hasNoMoreData());
    auto sent = requestCount("getHouserInfoByParam");
    footer->retry();
    waitFor("getHouserInfoByParam", sent + 1, *page);
    EXPECT_EQ(askedPage(), "2");
}

TEST_F(SearchAddressTest, TheReturnKeyWalksTheFieldsAndSearchesFromTheRoom)
{
    ASSERT_TRUE(harness.tap(page->buildNumberField()));
    ASSERT_TRUE(harness.type("5"));
    // Each return moves focus to the next field in the order building, unit, floor, room.
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_TRUE(page->unitNumberField()->isFirstResponder());
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_TRUE(page->floorNumberField()->isFirstResponder());
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_TRUE(page->roomNumberField()->isFirstResponder());
    // No search has been sent while focus was only moving between fields.
    EXPECT_EQ(requestCount("getHouserInfoByParam"), 0u);
    // Return on the room field drops focus and starts the search with the typed building "5".
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_FALSE(page->roomNumberField()->isFirstResponder());
    waitFor("getHouserInfoByParam", 1, *page);
    EXPECT_EQ(listed(), (std::vector<std::string> { "阳光花园 5栋 1单元 101" }));
}

TEST_F(SearchAddressTest, ATapOutsideTheFieldsWhileTypingOnlyHidesTheKeyboard)
{
    ASSERT_TRUE(harness.tap(page->floorNumberField()));
    ASSERT_TRUE(page->floorNumberField()->isFirstResponder());
    ASSERT_TRUE(page->keyboardIsVisible());
    // The top of the list, above the keyboard.
    auto point = page->table()->convertPointToView({ 20, 10 }, nullptr);
    auto now = window->touchableFrom();
    // Began and ended at the same point make a tap, delivered through the window as a real touch
    // would be.
    window->sendTouchBegan({ point, now, 1 });
    window->sendTouchEnded({ point, now, 1 });
    foundation::RunLoop::main().drain();
    // The keyboard goes away; the test checks focus only.
    EXPECT_FALSE(page->floorNumberField()->isFirstResponder());
}

TEST_F(SearchAddressTest, ATappedHouseGoesBackToTheOpener)
{
    page->unitNumberField()->setText("2");
    page->roomNumberField()->setText("202");
    search();
    ASSERT_EQ(listed().size(), 1u);
    auto row = page->table()->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_TRUE(row);
    ASSERT_TRUE(harness.tap(row));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].at("address"), "阳光花园 3栋 2单元 202");
    // The handed-back record carries the register's infoId for building 0, cell 1, floor 1, room
    // 1.
    EXPECT_EQ(chosen[0].at("infoId"), houseRegister().projects().at("7").buildings[0].cells[1].floors[1].rooms[1].infoId);
    // The page leaves once a house is chosen.
    EXPECT_NE(navigation->topViewController(), page);
}

TEST_F(SearchAddressTest, WithoutAProjectTheParameterIsLeftOut)
{
    // With no project id, the parameter is left out of the request rather than sent empty.
    page->setProjectId(std::nullopt);
    search();
    auto sent = lastRequest("getHouserInfoByParam");
    EXPECT_FALSE(sent->param("projectId"));
    EXPECT_EQ(sent->param("pageNum"), "1");
}

}
