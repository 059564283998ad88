#include "account/addresses/AddressRoadCommitedViewController.h"
#include "account/addresses/NewAddRoleInfoViewController.h"
#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "account/pickers/QCPChooseCityController.h"
#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/UserModel.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/render/HostWindow.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "server/HouseRegisterService.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Operations are named relative to this prefix, so count("getBuildLocation") counts requests to
// kModule + "getBuildLocation".
const std::string kModule = "kvtapp/rest/crmServiceInfo/";
// A resident of the demo without houses yet.
constexpr const char* kResident = "2001";

// A resident's road from the houses list of the address book to a pending house, against the stand-in
// operator with its demo data and every service module.
class HouseAuthenticationJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        apptest::resetPlatform();
        // The services are created before the server starts so that install() registers every
        // module's handlers before any request can arrive.
        services = std::make_unique<operatorstub::OperatorServices>(BRELLISK_DEMO_DATA);
        // The demo resident's first-login coupon was handed out already; its overlay would cover the shell.
        services->module<operatorstub::MarketingService>().scriptReply(
            operatorstub::MarketingService::kCheckPath, R"({"code":"0","subCode":"20"})");
        services->install(server);
        server.setDataDirectory(BRELLISK_DEMO_DATA);
        ASSERT_TRUE(server.start());
        AppConfig::useOperatorAt(server.baseURL());
        // The phone saved here and by saveBindPhone is the one the form prefills as the contact
        // number and later sends as regNumber.
        LoginConfig::Instance().saveUserInfo({ { "userId", kResident }, { "userAccount", "13700001111" } }, 2);
        LoginConfig::Instance().saveBindPhone(std::string("13700001111"));
        // On Wi-Fi, as start-up's reachability would have stored.
        LoginConfig::Instance().changeNetStatus(2);
        // The app object is never launched, so the signed-in user is added to its user list by
        // hand.
        app->userArray().push_back(LoginConfig::Instance().getUserInfo());
        window->makeKeyAndVisible();
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);

        book = std::make_shared<RoadAddressManageViewController>();
        // These two settings open the book on its houses list; the list is asked for once on
        // appearing, which the waitFor below awaits.
        book->setIsAddressSel(2);
        book->setShowType(1);
        navigation->pushViewController(book, false);
        window->layoutIfNeeded();
        waitFor("getBuildLocation", 1);
    }

    void TearDown() override
    {
        // Handlers may use members of the test, which are gone before this fixture's: the server stops first.
        server.stop();
        ui::View::finishAllAnimations();
        window.reset();
        apptest::resetPlatform();
    }

    size_t count(const std::string& operation) const { return server.requestsTo(kModule + operation).size(); }

    void waitFor(const std::string& operation, size_t total)
    {
        // Counts are cumulative for the whole test, so callers pass the total they expect, such as
        // before + 1, rather than a delta.
        ASSERT_TRUE(harness.runUntil([&] { return count(operation) >= total; }, 5s)) << operation;
        // The request can be recorded before its reply is handled; the HUD hides only once the
        // page has dealt with that reply.
        harness.runUntil([&] {
            auto* top = dynamic_cast<BaseViewController*>(navigation->topViewController().get());
            return !top || !top->HUD().isShowing();
        });
        // Draining the main loop several times lets work posted while the reply was handled run,
        // and may post further work, before the layout below.
        for (int i = 0; i < 4; ++i)
            foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
    }

    std::shared_ptr<NewAddRoleInfoViewController> openAuthentication()
    {
        EXPECT_TRUE(harness.tapText("新增认证地址"));
        ui::View::finishAllAnimations();
        window->layoutIfNeeded();
        // Returns null when the tap pushed no form, which each test checks with ASSERT_TRUE.
        return std::dynamic_pointer_cast<NewAddRoleInfoViewController>(navigation->topViewController());
    }

    void chooseProject(NewAddRoleInfoViewController& page, const std::string& name)
    {
        // The picker asks for its project list every time it opens, so only a request beyond this
        // earlier count shows that this opening loaded.
        auto listed = server.requestsTo("kvtapp/rest/projectInfo/sortProjectList").size();
        ASSERT_TRUE(harness.tap(page.buttonSelectNeighbood()));
        ui::View::finishAllAnimations();
        auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(navigation->topViewController());
        ASSERT_TRUE(picker);
        ASSERT_TRUE(harness.runUntil(
            [&] { return server.requestsTo("kvtapp/rest/projectInfo/sortProjectList").size() > listed; }));
        ASSERT_TRUE(harness.runUntil([&] { return !picker->HUD().isShowing(); }));
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
        ASSERT_TRUE(harness.tapText(name, { .root = picker->tableView().get() }));
        ui::View::finishAllAnimations();
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();
        // Choosing a project pops the picker, leaving the form on top again.
        ASSERT_EQ(navigation->topViewController().get(), &page);
    }

    // Taps rows towards the one wanted, as far down as the wheel shows each time, then that row.
    void pickRow(NewAddRoleInfoViewController& page, int row, int component)
    {
        auto& picker = *page.pickerView();
        while (true) {
            int target = row;
            // The wheel creates views only for rows it currently shows. The search therefore steps
            // down from the wanted row to the lowest-numbered... rather, to the furthest visible
            // row, and taps that one; the wheel then moves, and the next pass reaches further.
            while (!picker.viewForRow(target, component))
                --target;
            // buildAndfloorBool tells which sheet is open: the building sheet loads units
            // (getHouserCellByParam) and the room sheet loads rooms (getHouserRoomByParam).
            auto child = page.buildAndfloorBool() ? "getHouserCellByParam" : "getHouserRoomByParam";
            auto before = count(child);
            ASSERT_TRUE(harness.tap(picker.viewForRow(target, component)));
            // Only a tap in the first column changes the second column's contents and so triggers
            // a request; a tap on a unit or a room triggers none to wait for.
            if (component == 0)
                waitFor(child, before + 1);
            ASSERT_EQ(picker.selectedRowInComponent(component), target);
            if (target == row)
                return;
        }
    }

    void chooseBuilding(NewAddRoleInfoViewController& page, int building, int unit)
    {
        auto before = count("getHouserCellByParam");
        ASSERT_TRUE(harness.tap(page.buildUnitField()));
        waitFor("getHouserCellByParam", before + 1);
        // A zero index skips the tap and keeps the wheel's first row. In the first test,
        // chooseBuilding(0, 1) keeps building row 0 (3栋) and picks unit row 1 (2单元), giving
        // "3栋-2单元".
        if (building)
            pickRow(page, building, 0);
        if (unit)
            pickRow(page, unit, 1);
        ASSERT_TRUE(harness.tapText("完成"));
    }

    void chooseRoom(NewAddRoleInfoViewController& page, int floor, int room)
    {
        auto before = count("getHouserRoomByParam");
        ASSERT_TRUE(harness.tap(page.floorRoomField()));
        // Opening the room sheet asks for rooms once before any row is tapped; chooseRoom(11, 2)
        // then gives "12层-1203".
        waitFor("getHouserRoomByParam", before + 1);
        if (floor)
            pickRow(page, floor, 0);
        if (room)
            pickRow(page, room, 1);
        ASSERT_TRUE(harness.tapText("完成"));
    }

    // Declared before server, so the service modules are destroyed after it.
    std::unique_ptr<operatorstub::OperatorServices> services;
    operatorstub::StandInServer server;
    testsupport::TestHome home;
    // The form reads from the app's user list, which SetUp fills.
    std::shared_ptr<AppDelegate> app { std::make_shared<AppDelegate>() };
    std::shared_ptr<ui::Window> window { std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667)) };
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<RoadAddressManageViewController> book;
    testsupport::UiHarness harness;
};

TEST_F(HouseAuthenticationJourney, FromTheHousesListToAPendingHouse)
{
    EXPECT_TRUE(harness.findByText("亲，您还没有进行住户认证哦~"));
    auto page = openAuthentication();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "新增认证地址");
    EXPECT_EQ(page->contactTel()->text(), "13700001111");

    chooseProject(*page, "阳光花园");
    EXPECT_EQ(page->selectedLabel()->text(), "阳光花园");
    ASSERT_TRUE(harness.tap(page->contactName()));
    ASSERT_TRUE(harness.type("韩梅梅"));
    chooseBuilding(*page, 0, 1);
    EXPECT_EQ(page->buildUnitField()->text(), "3栋-2单元");
    chooseRoom(*page, 11, 2);
    EXPECT_EQ(page->floorRoomField()->text(), "12层-1203");
    ASSERT_TRUE(harness.tapText("业主"));

    ASSERT_TRUE(harness.tapText("提交"));
    waitFor("authOwenerLocation", 1);
    auto sent = server.lastRequestTo(kModule + "authOwenerLocation");
    ASSERT_TRUE(sent);
    auto room = services->module<operatorstub::HouseRegisterService>()
                    .projects()
                    .at("7")
                    .buildings.at(0)
                    .cells.at(1)
                    .floors.at(11)
                    .rooms.at(2);
    EXPECT_EQ(sent->params,
        (operatorstub::Fields { { "houseInfoId", room.infoId }, { "owenId", kResident }, { "regNumber", "13700001111" },
            { "regName", "韩梅梅" }, { "propertyId", "2" }, { "projectId", "7" }, { "source", "3" } }));
    auto result = std::dynamic_pointer_cast<AddressRoadCommitedViewController>(navigation->topViewController());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->title(), "提交成功");

    ASSERT_TRUE(harness.tapText("返回地址列表"));
    ui::View::finishAllAnimations();
    // Returning to the list reloads the houses, so this is the second getBuildLocation since
    // SetUp.
    waitFor("getBuildLocation", 2);
    EXPECT_EQ(navigation->topViewController(), book);
    ASSERT_EQ(book->roadDataArray().size(), 1u);
    EXPECT_EQ(book->roadDataArray()[0]->address(), "阳光花园 3栋 2单元 1203");
    // The operator records the new house as "2", which the book shows as (待认证) and stores in user
    // defaults as "MID".
    EXPECT_EQ(book->roadDataArray()[0]->authen(), "2");
    EXPECT_TRUE(harness.findByText("(待认证)"));
    EXPECT_EQ(foundation::UserDefaults::standard().string("authenStatus"), "MID");
    harness.snapshot("house-authentication-journey-book");
}

// Esc on the open 楼栋单元 sheet closes it as its 关闭 does, and only it: the form stays with the name typed; the next
// Esc leaves the form.
TEST_F(HouseAuthenticationJourney, EscClosesTheOpenSheetAndKeepsTheFormAsTyped)
{
    // The host window delivers Esc the way the platform's real key handling would, which the
    // harness's taps do not cover.
    render::HostWindow host { window };
    auto page = openAuthentication();
    ASSERT_TRUE(page);
    chooseProject(*page, "阳光花园");
    ASSERT_TRUE(harness.tap(page->contactName()));
    ASSERT_TRUE(harness.type("韩梅梅"));
    auto before = count("getHouserCellByParam");
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    waitFor("getHouserCellByParam", before + 1);
    ASSERT_TRUE(page->isPickerShowing());

    host.pressEscape();
    ui::View::finishAllAnimations();
    window->layoutIfNeeded();
    EXPECT_FALSE(page->isPickerShowing()) << "the sheet is closed";
    ASSERT_EQ(navigation->topViewController(), page) << "the form stays";
    EXPECT_EQ(page->contactName()->text(), "韩梅梅");
    EXPECT_EQ(page->buildUnitField()->text(), "") << "closed, as 关闭 does, without a choice";
    EXPECT_TRUE(harness.tap(page->buildUnitField())) << "the form takes taps again";
    // A second opening of the sheet asks for the units again, so the count reaches before + 2.
    waitFor("getHouserCellByParam", before + 2);
    ASSERT_TRUE(harness.tapText("关闭"));

    // With no sheet open, Esc pops the form itself, returning to the book.
    host.pressEscape();
    ui::View::finishAllAnimations();
    EXPECT_EQ(navigation->topViewController(), book);
}

TEST_F(HouseAuthenticationJourney, AProjectWithoutARegisterSaysSo)
{
    auto page = openAuthentication();
    ASSERT_TRUE(page);
    chooseProject(*page, "西湖印象");
    page->contactName()->setText("韩梅梅");
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    // For a project without a register, the form asks for its buildings and gets none; it then
    // shows the alert instead of the sheet.
    waitFor("getHouserBuildingByParam", 1);
    EXPECT_FALSE(page->isPickerShowing());
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->title(), "提示");
    EXPECT_EQ(ui::AlertView::visibleAlerts()[0]->message(), "您所在的社区暂不支持该功能！");
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    // No submission may reach the operator while the form lacks a house.
    EXPECT_EQ(count("authOwenerLocation"), 0u);
}

TEST_F(HouseAuthenticationJourney, ABuildingChangedAfterTheRoomAsksForTheRoomAgain)
{
    auto page = openAuthentication();
    ASSERT_TRUE(page);
    chooseProject(*page, "阳光花园");
    page->contactName()->setText("韩梅梅");
    chooseBuilding(*page, 0, 0);
    chooseRoom(*page, 2, 1);
    EXPECT_EQ(page->floorRoomField()->text(), "3层-302");

    chooseBuilding(*page, 1, 0);
    EXPECT_EQ(page->buildUnitField()->text(), "5栋-1单元");
    // Changing the building clears the room already chosen, so that a room from the earlier
    // building is never submitted with the new one.
    EXPECT_EQ(page->floorRoomField()->text(), "");
    ASSERT_TRUE(harness.tapText("提交"));
    // With the room empty, 提交 sends nothing; only after the room is chosen again does a request go
    // out.
    EXPECT_EQ(count("authOwenerLocation"), 0u);

    chooseRoom(*page, 2, 1);
    ASSERT_TRUE(harness.tapText("提交"));
    waitFor("authOwenerLocation", 1);
    // Building row 1 is 5栋; its infoId check proves that the room was taken from the newly chosen
    // building.
    auto building5 = services->module<operatorstub::HouseRegisterService>().projects().at("7").buildings.at(1);
    EXPECT_EQ(server.lastRequestTo(kModule + "authOwenerLocation")->param("houseInfoId"),
        building5.cells.at(0).floors.at(2).rooms.at(1).infoId);
}

}
