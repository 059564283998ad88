/*
 * Exercises the visitor-pass form through the fixture's UI harness against the stub operator. Each
 * test writes a default-house XML file into the data directory, opens the form above a root page,
 * and fills its rows by tapping and pressing sheet buttons. It then checks the saved form fields,
 * the pass labels and QR image, or the alert shown. SetUp pins the clock and writes a complete,
 * authenticated house, so a test that needs another house overwrites it with setHouse before
 * calling open. fill relies on choose, choose relies on row, and all of them assume open has
 * already set page.
 */
#include "access/AccessScreens.h"
#include "access/visitors/VisitorPassportViewController.h"
#include "access/visitors/VisitorPassportViewControllerTableViewCell.h"
#include "app/Screens.h"
#include "platform/media/QRCode.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "tests/access/visitors/VisitorFixture.h"

using namespace visitors;
using operatorstub::VisitorService;

namespace {

// Path of the default-house file under the data directory; setHouse adds the ".xml" suffix.
constexpr const char* kHousePath { "kvtapp/rest/crmServiceInfo/crmDefaultLocation" };

class VisitorPassportTest : public VisitorFixture {
protected:
    // The fixture's setup must run first. The pinned clock fixes the expiry the first test
    // expects, and this house gives the project and building ids, an authen of 1, a long address
    // and the contact read back in the pass labels.
    void SetUp() override
    {
        VisitorFixture::SetUp();
        foundation::Clock::setNow(at("2016-02-28 10:00"));
        setHouse("<buildingLocation><projectId>7</projectId><buildingId>B1</buildingId><authen>1</authen>"
                 "<address>阳光花园3幢2单元1101室，东门进入后沿中央步道直走到底右转</address>"
                 "<contactName>张三</contactName><contactTel>13800131001</contactTel></buildingLocation>");
    }

    // The elements go inside a list root, so an empty argument leaves a list with no house in it
    // at all.
    void setHouse(const std::string& elements)
    {
        write(dataDir / (std::string(kHousePath) + ".xml"), "<list>" + elements + "</list>");
    }

    // The form above a root page, as a new entry point would open it.
    void open()
    {
        registerAccessScreens();
        show(std::make_shared<ui::ViewController>());
        // A failed cast leaves page null, and the assertion ends open early.
        page = std::dynamic_pointer_cast<VisitorPassportViewController>(
            Screens::make(Screens::shared().visitorPassport, "VisitorPassportViewController"));
        ASSERT_TRUE(page);
        navigation->pushViewController(page, false);
        // Layout and settling happen before any test reads a row, so the cells exist.
        window->layoutIfNeeded();
        settle();
    }

    // Rows come from section 0 of the page's table. The first test scrolls back to the top and
    // asserts row(0) exists before it uses that row again.
    std::shared_ptr<VisitorPassportViewControllerTableViewCell> row(int index)
    {
        return std::dynamic_pointer_cast<VisitorPassportViewControllerTableViewCell>(
            page->table()->cellForRowAtIndexPath({ 0, index }));
    }

    // Tapping a row brings up a sheet; settling between the tap and the press lets the sheet
    // appear before its button is pressed.
    void choose(int rowIndex, const std::string& button)
    {
        ASSERT_TRUE(harness.tap(row(rowIndex)));
        settle();
        ASSERT_TRUE(harness.pressAlertButton(button));
        settle();
    }

    // Fills the name in row 0, then picks count 2, days 3 and a reason by its text; the first test
    // expects that reason's id to be R02.
    void fill(const std::string& name)
    {
        ASSERT_TRUE(harness.tap(row(0)->input()));
        harness.type(name);
        choose(1, "2");
        choose(2, "3");
        choose(3, "快递外卖");
    }

    std::shared_ptr<VisitorPassportViewController> page;
};

TEST_F(VisitorPassportTest, SavesAPassForTheDefaultHouseAndShowsIt)
{
    open();
    EXPECT_EQ(page->title(), "访客通行");
    EXPECT_TRUE(alertMessages().empty());
    ASSERT_EQ(page->visitorReasonData().size(), 2u);
    EXPECT_EQ(page->visitorReasonData()[1].reasonId, "R02");
    EXPECT_TRUE(row(0)->rightImg()->isHidden());
    EXPECT_FALSE(row(0)->input()->isHidden());
    EXPECT_EQ(row(2)->text()->text(), "点击选择    （1-3天）");
    // The headline is a half-point rule.
    EXPECT_EQ(page->vHeadLine()->frame().size.height, 0.5);

    fill("王五");
    EXPECT_EQ(page->visitCount(), 2);
    EXPECT_EQ(page->visitDays(), 3);
    EXPECT_EQ(row(1)->text()->text(), "2");
    EXPECT_EQ(row(3)->text()->text(), "快递外卖");
    ASSERT_TRUE(harness.tap(page->commitBtn()));
    settle();

    // The form carries the house's project and building ids, the contact's phone, the typed name,
    // count 2, reason R02 and an expiry three days on from the pinned day.
    EXPECT_EQ(lastForm(VisitorService::kSavePath),
        (std::vector<std::pair<std::string, std::string>> { { "projectId", "7" }, { "ownerId", "1001" },
            { "houseInfoId", "B1" }, { "telephone", "13800131001" }, { "visitor", "王五" }, { "availNumber", "2" },
            { "visitReason", "R02" }, { "availDate", "2016-03-02" } }));
    EXPECT_EQ(page->reasonLabel()->text(), "拜访事由:快递外卖");
    EXPECT_EQ(page->validateLabel()->text(), "有效期至:2016-03-02");
    EXPECT_EQ(page->visitNameLabel()->text(), "访客姓名:王五");
    EXPECT_EQ(page->visitTelLabel()->text(), "联系电话:13800131001");
    EXPECT_EQ(page->userNameLabel()->text(), "用户姓名:张三");
    EXPECT_EQ(page->visitCountLabel()->text(), "可使用次数:2");
    EXPECT_EQ(page->passTypeLabel()->text(), "验证码:非小区住户生成");
    EXPECT_EQ(page->visitBgView()->frame().origin, (ui::Point { 0, 0 }));
    // The long address wraps onto more than one line, so the background grows taller than 24
    // points.
    EXPECT_GT(page->visitBgView()->frame().size.height, 24) << "the long address wraps";
    // The QR image on the page decodes back to the key the stub returned.
    EXPECT_EQ(media::QRCode::scan(page->shareImg()->image()), "VISITPASS-1");
    // The table is scrolled down so the pass is in the snapshot.
    page->table()->setContentOffset({ 0, 250 }, false);
    settle();
    harness.snapshot("visitor-pass-form");

    // The choices stay for the next visitor but the name goes: the same tap again saves nothing.
    page->table()->setContentOffset({ 0, 0 }, false);
    settle();
    ASSERT_TRUE(row(0));
    EXPECT_EQ(row(0)->input()->text(), "");
    EXPECT_EQ(row(3)->text()->text(), "快递外卖");
    // With the name cleared, the commit stores nothing and leaves an alert that must be dismissed.
    ASSERT_TRUE(harness.tap(page->commitBtn()));
    settle();
    EXPECT_EQ(visitors->crmPasses().size(), 1u);
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    settle();

    // Another visitor's name saves another pass, once however often the button is tapped while it goes.
    ASSERT_TRUE(harness.tap(row(0)->input()));
    harness.type("赵六");
    // Two direct calls before any settling; only one more pass may be stored.
    page->clickCommit();
    page->clickCommit();
    settle();
    EXPECT_EQ(visitors->crmPasses().size(), 2u);
    EXPECT_EQ(page->visitNameLabel()->text(), "访客姓名:赵六");
}

TEST_F(VisitorPassportTest, AnIncompleteFormIsNotSent)
{
    open();
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> choices;
    };
    // Each case leaves out one thing: the name, the reason, the count, or the days.
    const Case cases[] {
        { "", { { 1, "1" }, { 2, "1" }, { 3, "探亲访友" } } },
        { "王五", { { 1, "1" }, { 2, "1" } } },
        { "王五", { { 2, "1" }, { 3, "探亲访友" } } },
        { "王五", { { 1, "5" }, { 3, "探亲访友" } } },
    };
    for (auto& c : cases) {
        // The page is rebuilt for each case, because choices outlive a save on the same page and
        // would carry over from the case before.
        page.reset();
        open();
        if (*c.name) {
            ASSERT_TRUE(harness.tap(row(0)->input()));
            harness.type(c.name);
        }
        for (auto& [rowIndex, button] : c.choices)
            choose(rowIndex, button);
        ASSERT_TRUE(harness.tap(page->commitBtn()));
        settle();
        EXPECT_EQ(alertMessages(), std::vector<std::string> { VisitorPassportViewController::kIncomplete });
        ASSERT_TRUE(harness.pressAlertButton("确定"));
    }
    // None of the cases reached the save endpoint.
    EXPECT_TRUE(server.requestsTo(VisitorService::kSavePath).empty());
}

// Cancelling a sheet keeps the value chosen before it, and on a row never chosen it leaves the
// placeholder and no reason.
TEST_F(VisitorPassportTest, CancellingASheetKeepsTheEarlierChoice)
{
    open();
    choose(2, "2");
    choose(2, "取消");
    EXPECT_EQ(page->visitDays(), 2);
    EXPECT_EQ(row(2)->text()->text(), "2");
    choose(3, "取消");
    EXPECT_FALSE(page->reason());
    EXPECT_EQ(row(3)->text()->text(), "点击选择");
}

TEST_F(VisitorPassportTest, ARefusedSaveAsksForAnAuthenticatedHouse)
{
    open();
    fill("王五");
    // A reply body of 0 is taken as a refusal: the page shows the needs-house alert and keeps
    // contextBg hidden.
    server.handle(VisitorService::kSavePath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<string>0</string>";
        return reply;
    });
    ASSERT_TRUE(harness.tap(page->commitBtn()));
    settle();
    EXPECT_EQ(alertMessages(), std::vector<std::string> { VisitorPassportViewController::kNeedsHouse });
    EXPECT_TRUE(page->contextBg()->isHidden());

    ASSERT_TRUE(harness.pressAlertButton("确定"));
    // Once the server stops, the commit cannot connect, and the page shows a network toast instead
    // of an alert.
    server.stop();
    ASSERT_TRUE(harness.tap(page->commitBtn()));
    settle();
    EXPECT_EQ(lastToast(), "无法连接到网络，请检查网络后重试");
}

TEST_F(VisitorPassportTest, WithoutAUsableDefaultHouseThePageSendsTheResidentAway)
{
    // An empty list, a blank building id, a missing building id and an authen of 0 must each make
    // open alert and leave the form.
    const char* houses[] {
        "",
        "<buildingLocation><projectId>7</projectId><buildingId></buildingId><authen>1</authen></buildingLocation>",
        "<buildingLocation><projectId>7</projectId><authen>1</authen></buildingLocation>",
        "<buildingLocation><projectId>7</projectId><buildingId>B1</buildingId><authen>0</authen></buildingLocation>",
    };
    for (auto* house : houses) {
        setHouse(house);
        open();
        EXPECT_EQ(alertMessages(), std::vector<std::string> { VisitorPassportViewController::kNeedsHouse }) << house;
        ASSERT_TRUE(harness.pressAlertButton("确定"));
        settle();
        // After the alert is dismissed, the form is no longer on top.
        EXPECT_NE(navigation->topViewController(), page) << house;
    }
}

}
