#include "account/addresses/NewAddRoleInfoViewController.h"
#include "account/addresses/NewNormalAddressViewController.h"
#include "account/addresses/RoadManageCellTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "tests/account/addresses/AddressBookFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace addressbooktest;

namespace {

using Book = RoadAddressManageViewController;

// Traces the summary rule over the cases: a "1" anywhere gives "YES" even after worse codes
// ({"4","3","2","1"}). Without it, a "2" gives "MID" ({"3","2"}), and a "3" gives "NO"
// ({"4","3"}). Lists holding only other codes, including "9" and empty strings, give "CANCLE". An
// empty list gives the empty string.
TEST(AuthenStatusSummaryTest, TheBestStateOfAnyHouseWins)
{
    struct Case {
        std::vector<std::string> authen;
        const char* summary;
    };
    const Case cases[] = {
        { {}, "" },
        { { "1" }, "YES" },
        { { "4", "3", "2", "1" }, "YES" },
        { { "3", "2" }, "MID" },
        { { "4", "3" }, "NO" },
        { { "4" }, "CANCLE" },
        { { "4", "9", "" }, "CANCLE" },
        { { "" }, "CANCLE" },
    };
    for (auto& c : cases) {
        // Prints the input list with each failure, so a failing case shows which codes it had.
        SCOPED_TRACE(testing::PrintToString(c.authen));
        EXPECT_EQ(Book::authenStatusSummary(c.authen), c.summary);
    }
}

// Ten named keys are read. The extra "unknown" key must not disturb them, and a key absent from
// the record must read as an empty string rather than fail.
TEST(RoadDataTest, ReadsTheTenFieldsAndLeavesWhatIsAbsentEmpty)
{
    RoadData data(Record { { "relateId", "r" }, { "address", "a" }, { "isDefault", "1" }, { "projectId", "7" },
        { "projectName", "p" }, { "buildingId", "b" }, { "location", "l" }, { "authen", "2" }, { "contactTel", "t" },
        { "contactName", "n" }, { "unknown", "x" } });
    // Tying the ten getters into one tuple checks every field in a single assertion, and a failure
    // prints both tuples side by side.
    EXPECT_EQ(std::tie(data.relateId(), data.address(), data.isDefault(), data.projectId(), data.projectName(),
                  data.buildingId(), data.location(), data.authen(), data.contactTel(), data.contactName()),
        std::make_tuple("r", "a", "1", "7", "p", "b", "l", "2", "t", "n"));
    RoadData bare(Record { { "relateId", "r" } });
    EXPECT_EQ(bare.buildingId(), "");
    // A record carrying only relateId is expected not to count as a house.
    EXPECT_FALSE(bare.isHouse());
}

class RoadManageCellTest : public ::testing::Test {
protected:
    // Builds a row with a fixed address and a chosen project, authen code and isDefault flag. The
    // name and phone defaults let contact text be checked as name, four spaces, phone.
    static RoadData record(const std::string& projectName, const std::string& authen, const std::string& isDefault,
        const std::string& name = "韩梅梅", const std::string& tel = "13900139000")
    {
        return RoadData(Record { { "projectName", projectName }, { "address", "南门 2号" }, { "authen", authen },
            { "isDefault", isDefault }, { "contactName", name }, { "contactTel", tel } });
    }

    // Made once per test and reloaded for every case, as a table reuses its cells.
    std::shared_ptr<RoadManageCellTableViewCell> cell { RoadManageCellTableViewCell::make() };
};

TEST_F(RoadManageCellTest, LabelsShowTheProjectTheContactAndTheAuthentication)
{
    struct Case {
        RoadData data;
        const char* name;
        const char* contact;
        std::optional<std::string> authentication; // none: hidden
    };
    // Codes "1" to "4" each show their bracketed label, while "7" and the empty code hide it. An
    // empty project name shows "(无项目)". The contact text is empty whenever the name is missing,
    // even with a phone present.
    const Case cases[] = {
        { record("阳光花园", "1", "2"), "阳光花园", "韩梅梅    13900139000", "(已认证)" },
        { record("阳光花园", "2", "2"), "阳光花园", "韩梅梅    13900139000", "(待认证)" },
        { record("阳光花园", "3", "2"), "阳光花园", "韩梅梅    13900139000", "(已拒绝)" },
        { record("阳光花园", "4", "2"), "阳光花园", "韩梅梅    13900139000", "(已取消)" },
        { record("阳光花园", "7", "2"), "阳光花园", "韩梅梅    13900139000", std::nullopt },
        { record("", "", "2"), "(无项目)", "韩梅梅    13900139000", std::nullopt },
        { RoadData(Record { { "address", "a" } }), "(无项目)", "", std::nullopt },
        { record("阳光花园", "", "2", "", "13900139000"), "阳光花园", "", std::nullopt },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.data.authen());
        // One cell for every case, as a table reuses it: nothing of the row before may stay.
        cell->loadCellData(c.data, true);
        EXPECT_EQ(cell->neighborhoodNameLable()->text(), c.name);
        EXPECT_EQ(cell->neighborhoodAddressLable()->text(), c.data.address());
        EXPECT_EQ(cell->contactLabel()->text(), c.contact);
        // Hiddenness must match the absence of an expected text. A label shown for the previous
        // row must therefore be hidden again for a code that has no text.
        EXPECT_EQ(cell->authenticationLabel()->isHidden(), !c.authentication);
        if (c.authentication) {
            EXPECT_EQ(cell->authenticationLabel()->text(), *c.authentication);
        }
    }
}

TEST_F(RoadManageCellTest, DefaultButtonShowsTheDefaultOrOffersIt)
{
    auto button = cell->myButton();
    // isDefault "1": the button shows "默认" disabled, with a grey disabled title and no background
    // image, and the width accessor returns the class constant.
    cell->loadCellData(record("p", "", "1"), true);
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->title(ui::Normal), "默认");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->titleColor(ui::Disabled), ui::Color::rgb255(113, 113, 113));
    EXPECT_TRUE(button->backgroundImage(ui::Normal).isEmpty());
    EXPECT_EQ(cell->setDefaultBtnWidth(), RoadManageCellTableViewCell::DefaultButtonWidth);

    // isDefault "2": the button offers "设为默认" enabled, with background images for both the normal
    // and highlighted states.
    cell->loadCellData(record("p", "", "2"), true);
    EXPECT_EQ(button->title(ui::Normal), "设为默认");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(button->backgroundImage(ui::Normal).isEmpty());
    EXPECT_FALSE(button->backgroundImage(ui::Highlighted).isEmpty());

    // A reused row whose record is neither: the last row's "默认" must not stay on it.
    cell->loadCellData(record("p", "", "1"), true);
    // An empty isDefault after a "1" row: the title must not be carried over from the previous
    // row.
    cell->loadCellData(record("p", "", ""), true);
    EXPECT_NE(button->title(ui::Normal), "默认");

    // Passing false hides the button, and its width collapses to 0, so the layout leaves no room
    // for it.
    cell->loadCellData(record("p", "", "2"), false);
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(cell->setDefaultBtnWidth(), 0);
}

class AddressBookTest : public AddressBookFixture { };

TEST_F(AddressBookTest, TitlesFollowTheList)
{
    struct Case {
        int64_t showType;
        const char* title;
        const char* add;
    };
    // Show types 1 and 0 give different titles and add-button labels. Both must install the page's
    // 64-point footer view as the table footer.
    for (auto& c : { Case { 1, "我的认证地址", "新增认证地址" }, Case { 0, "地址管理", "新增地址" } }) {
        SCOPED_TRACE(c.title);
        auto page = openBook(c.showType);
        EXPECT_EQ(page->title(), c.title);
        EXPECT_EQ(page->addAddressButton()->title(ui::Normal), c.add);
        EXPECT_EQ(page->roadAddressTable()->tableFooterView(), page->footerView());
        EXPECT_EQ(page->footerView()->frame().height(), 64);
        // Pops without animation so that the next openBook starts from the root alone.
        navigation->popToRootViewController(false);
    }
}

// Two houses with codes "3" and "2" plus one contact. Under show type 1 only the houses are
// listed, in reply order. Their summary "MID" then overwrites the stored "YES".
TEST_F(AddressBookTest, HousesLoadWritesTheSummaryAndKeepsTheReplyOrder)
{
    seed("1001", { house("h1", "3"), house("h2", "2"), contact("c1") });
    defaults().setString("authenStatus", "YES");
    auto page = openBook(1, 2);
    EXPECT_EQ(relateIds(*page), (std::vector<std::string> { "h1", "h2" }));
    EXPECT_EQ(page->authenStatusarray(), (std::vector<std::string> { "3", "2" }));
    EXPECT_EQ(defaults().string("authenStatus"), "MID");
    EXPECT_EQ(page->roadAddressTable()->numberOfRowsInSection(0), 2);
    // The houses load must be a GET carrying userId and nothing else.
    auto request = server.lastRequestTo(kModule + "getBuildLocation");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->params, (operatorstub::Fields { { "userId", "1001" } }));
    harness.snapshot("address-book-houses");
}

// With nothing seeded, the stored summary is overwritten with the empty string. The table holds
// one notice row, which cannot be swiped away.
TEST_F(AddressBookTest, NoHousesShowTheNoticeRowAndAnEmptySummary)
{
    defaults().setString("authenStatus", "YES");
    auto page = openBook(1, 2);
    EXPECT_EQ(defaults().string("authenStatus"), "");
    EXPECT_TRUE(page->showsNotice());
    ASSERT_EQ(page->roadAddressTable()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(harness.findByText(Book::NoHouseNotice));
    EXPECT_FALSE(page->roadAddressTable()->beginSwipeToDelete({ 0, 0 })) << "the notice cannot be deleted";
    harness.snapshot("address-book-no-houses");
}

// A first load succeeds, then a 500 reply comes for the next one. The list and table empty, no
// notice row appears, a service-failure toast shows, and the stored "MID" is kept rather than
// recomputed from the empty list.
TEST_F(AddressBookTest, FailedHousesLoadShowsAnEmptyTableAndKeepsTheSummary)
{
    seed("1001", { house("h1", "1") });
    auto page = openBook(1, 2);
    ASSERT_EQ(page->roadDataArray().size(), 1u);
    server.handle(kModule + "getBuildLocation",
        [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 500, .body = "down" }; });
    defaults().setString("authenStatus", "MID");
    // Clearing the toast first means toastText() afterwards can only show this load's message.
    hideToast();
    page->loadRoadData();
    settle();
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(page->roadDataArray().empty());
    EXPECT_FALSE(page->showsNotice());
    EXPECT_EQ(page->roadAddressTable()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(harness.findByText(Book::NoHouseNotice));
    EXPECT_EQ(defaults().string("authenStatus"), "MID");
}

// Each default record moves to the front while the others keep their order. With two defaults the
// later one ends first, as if each default were moved to the front in turn: a,b,c → c,a,b.
TEST_F(AddressBookTest, ContactListPutsTheDefaultFirst)
{
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        { "third is the default", { contact("a"), contact("b"), contact("c", "1"), contact("d") },
            { "c", "a", "b", "d" } },
        { "two defaults: the later ends first", { contact("a", "1"), contact("b"), contact("c", "1") },
            { "c", "a", "b" } },
        { "no default", { contact("a"), contact("b") }, { "a", "b" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed("1001", c.records);
        auto page = openBook(0);
        EXPECT_EQ(relateIds(*page), c.shown);
        navigation->popToRootViewController(false);
    }
}

// Three loads are started before any reply is delivered. The list must still appear once, with two
// rows and no duplicates.
TEST_F(AddressBookTest, OverlappingLoadsShowTheListOnce)
{
    seed("1001", { contact("a"), contact("b", "1") });
    auto page = openBook(0);
    page->loadRoadData();
    page->loadRoadData();
    page->loadRoadData();
    settle();
    EXPECT_EQ(relateIds(*page), (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(page->roadAddressTable()->numberOfRowsInSection(0), 2);
}

// After sign-out, a reload sends no request and clears both the list and its rows. A
// default-button click for tag 0 then finds no record and must send nothing either.
TEST_F(AddressBookTest, SignedOutEmptiesTheListAndSendsNothing)
{
    seed("1001", { contact("a") });
    auto page = openBook(0);
    ASSERT_EQ(page->roadAddressTable()->numberOfRowsInSection(0), 1);
    LoginConfig::Instance().userLogout();
    server.clearRequests();
    page->loadRoadData();
    settle();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(page->roadDataArray().empty());
    EXPECT_EQ(page->roadAddressTable()->numberOfRowsInSection(0), 0) << "no row for a record no longer held";
    page->myButtonClicked(0);
    settle();
    EXPECT_TRUE(server.requests().empty()) << "a stale default button finds no record";
}

// The button's tag is its row index. Tapping row 2 posts userId and relateId "c", and the reloaded
// list puts c first with its button reading "默认".
TEST_F(AddressBookTest, DefaultButtonMakesTheRecordTheDefaultAndPutsItFirst)
{
    seed("1001", { contact("a", "1"), contact("b"), contact("c") });
    auto page = openBook(0);
    auto cell = std::dynamic_pointer_cast<RoadManageCellTableViewCell>(
        page->roadAddressTable()->cellForRowAtIndexPath({ 0, 2 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->myButton()->tag(), 2);
    ASSERT_TRUE(harness.tap(cell->myButton()));
    settle();
    auto request = server.lastRequestTo(kModule + "setDefaultLocation");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->params, (operatorstub::Fields { { "userId", "1001" }, { "relateId", "c" } }));
    EXPECT_EQ(relateIds(*page), (std::vector<std::string> { "c", "a", "b" }));
    auto first = std::dynamic_pointer_cast<RoadManageCellTableViewCell>(
        page->roadAddressTable()->cellForRowAtIndexPath({ 0, 0 }));
    EXPECT_EQ(first->myButton()->title(ui::Normal), "默认");
    harness.snapshot("address-book-contacts");

    server.clearRequests();
    // Tags -1, 3 (one past the last row) and 99 lie outside the three rows, so none of them may
    // reach the server.
    for (int tag : { -1, 3, 99 })
        page->myButtonClicked(tag);
    settle();
    EXPECT_TRUE(server.requests().empty()) << "a tag outside the list sends nothing";
}

// A reply body of "<string>0</string>" counts as a refusal for both operations. Each refusal shows
// its own toast. Only the two requests are recorded, so no reload follows, and both records stay.
TEST_F(AddressBookTest, RefusedDefaultOrDeleteChangesNothingButSaysSo)
{
    seed("1001", { house("h1", "1"), contact("a") });
    auto page = openBook(0);
    server.handle(kModule + "setDefaultLocation",
        [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .body = "<string>0</string>" }; });
    server.handle(kModule + "deleteCrmLocation",
        [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .body = "<string>0</string>" }; });
    server.clearRequests();
    hideToast();
    page->myButtonClicked(1);
    settle();
    EXPECT_EQ(toastText(), "设为默认失败，请稍后重试");
    hideToast();
    // Row 1 is the contact: show type 0 lists the house first, then the contact.
    page->commitEditingStyle(*page->roadAddressTable(), ui::TableViewCellEditingStyle::Delete, { 0, 1 });
    settle();
    EXPECT_EQ(toastText(), "删除失败，请稍后重试");
    EXPECT_EQ(server.requests().size(), 2u) << "no reload after a refusal";
    EXPECT_EQ(page->roadDataArray().size(), 2u);
}

// Four houses with codes "1" to "4". Only the authenticated "1" row refuses a swipe. Deleting h2
// sends relateId alone, and the reloaded list drops h2. The summary stays "YES" because h1
// remains.
TEST_F(AddressBookTest, SwipeDeleteSparesAuthenticatedHouses)
{
    seed("1001", { house("h1", "1"), house("h2", "2"), house("h3", "3"), house("h4", "4") });
    auto page = openBook(1, 2);
    auto table = page->roadAddressTable();
    EXPECT_FALSE(table->beginSwipeToDelete({ 0, 0 })) << "authenticated";
    for (int row : { 1, 2, 3 })
        EXPECT_TRUE(page->canEditRowAtIndexPath(*table, { 0, row })) << row;
    ASSERT_TRUE(table->beginSwipeToDelete({ 0, 1 }));
    auto button = table->deleteButtonForRow({ 0, 1 });
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(ui::Normal), "删除");
    ASSERT_TRUE(harness.tap(button));
    settle();
    auto request = server.lastRequestTo(kModule + "deleteCrmLocation");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->params, (operatorstub::Fields { { "relateId", "h2" } }));
    EXPECT_EQ(relateIds(*page), (std::vector<std::string> { "h1", "h3", "h4" }));
    EXPECT_EQ(defaults().string("authenStatus"), "YES");
}

// In selection mode a tap calls at most one callback. When both are set, only the three-text
// callback runs. The page pops only when a callback is set, so with none it stays on the stack.
TEST_F(AddressBookTest, SelectionModeHandsTheRecordToTheOpener)
{
    seed("1001", { house("h1", "2", "阳光花园") });
    struct Calls {
        int roadData { 0 };
        int threeTexts { 0 };
        std::vector<std::string> texts;
    };
    struct Case {
        const char* name;
        bool roadDataBlock;
        bool threeTextBlock;
        int roadDataCalls;
        int threeTextCalls;
        bool pops;
    };
    const Case cases[] = {
        { "no block", false, false, 0, 0, false },
        { "record block", true, false, 1, 0, true },
        { "both blocks", true, true, 0, 1, true },
        { "three-text block", false, true, 0, 1, true },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls;
        // Built by hand instead of with openBook, so the callbacks are in place before the page
        // loads.
        auto page = std::make_shared<Book>();
        page->setShowType(1);
        page->setIsAddressSel(1);
        if (c.roadDataBlock) {
            page->selectRoadData = [&calls](const std::shared_ptr<RoadData>& record) {
                ++calls.roadData;
                calls.texts = { record->relateId() };
            };
        }
        if (c.threeTextBlock) {
            page->selectAddressProjectIdAndBuildingId
                = [&calls](const std::string& label, const std::string& projectId, const std::string& buildingId) {
                      ++calls.threeTexts;
                      calls.texts = { label, projectId, buildingId };
                  };
        }
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        settle();
        auto cell = std::dynamic_pointer_cast<RoadManageCellTableViewCell>(
            page->roadAddressTable()->cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_TRUE(cell);
        // The default button must not be visible while choosing a record.
        EXPECT_FALSE(testsupport::UiHarness::isVisible(*cell->myButton())) << "no default button when selecting";
        ASSERT_TRUE(harness.tap(cell));
        settle();
        EXPECT_EQ(calls.roadData, c.roadDataCalls);
        EXPECT_EQ(calls.threeTexts, c.threeTextCalls);
        if (c.threeTextCalls) {
            // The three texts are a display label and the record's project and building ids, as
            // the seeded house supplies them.
            EXPECT_EQ(calls.texts, (std::vector<std::string> { "阳光花园  3栋 h1", "7", "B-h1" }));
        } else if (c.roadDataCalls) {
            EXPECT_EQ(calls.texts, (std::vector<std::string> { "h1" }));
        }
        // The stack was root plus page, so a second pop would also have removed the root.
        EXPECT_EQ(navigation->viewControllers().size(), c.pops ? 1u : 2u) << "one pop at most";
        navigation->popToRootViewController(false);
    }
}

// In manage mode, selecting the house row (row 0) must leave the page on top. Selecting the
// contact row pushes the editor titled for updating, holding the very record shown in that row.
TEST_F(AddressBookTest, ManageModeEditsContactAddressesOnly)
{
    seed("1001", { house("h1", "2"), contact("a") });
    auto page = openBook(0);
    EXPECT_EQ(relateIds(*page), (std::vector<std::string> { "h1", "a" }));
    page->didSelectRowAtIndexPath(*page->roadAddressTable(), { 0, 0 });
    EXPECT_EQ(navigation->topViewController(), page) << "a house is not edited here";
    page->didSelectRowAtIndexPath(*page->roadAddressTable(), { 0, 1 });
    auto editor = std::dynamic_pointer_cast<NewNormalAddressViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleName(), "更新地址");
    EXPECT_EQ(editor->roadData(), page->roadDataArray()[1]);
}

// Show type 0 opens an empty editor, and show type 1 opens the house authentication page with
// authen set. With the network status set to 0, the tap only shows the no-network toast and pushes
// nothing.
TEST_F(AddressBookTest, AddButtonOpensTheEditorOrTheHouseAuthentication)
{
    auto contacts = openBook(0);
    ASSERT_TRUE(harness.tap(contacts->addAddressButton()));
    auto editor = std::dynamic_pointer_cast<NewNormalAddressViewController>(navigation->topViewController());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->titleName(), "新增地址");
    EXPECT_FALSE(editor->roadData());
    navigation->popToRootViewController(false);

    auto houses = openBook(1, 2);
    ASSERT_TRUE(harness.tap(houses->addAddressButton()));
    auto authentication = std::dynamic_pointer_cast<NewAddRoleInfoViewController>(navigation->topViewController());
    ASSERT_TRUE(authentication);
    EXPECT_TRUE(authentication->authen());
    EXPECT_EQ(authentication->titleName(), "新增认证地址");
    navigation->popToRootViewController(false);

    LoginConfig::Instance().changeNetStatus(0);
    auto offline = openBook(0);
    hideToast();
    ASSERT_TRUE(harness.tap(offline->addAddressButton()));
    EXPECT_EQ(toastText(), kNoNetworkText);
    EXPECT_EQ(navigation->topViewController(), offline);
}

}
