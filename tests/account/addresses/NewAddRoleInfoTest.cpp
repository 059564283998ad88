/*
 * Drives the address-authentication page through the house-register fixture and checks the
 * requests the stub server recorded, the toasts and alerts shown, and where navigation ends up.
 * Every test first picks a project with setSelectedNeighborhoodId and then enters a name. The two
 * picker steps each ask the register for a parent column and its children: buildings then units,
 * or floors then rooms. Helpers read a request count before acting and wait for exactly one more,
 * so each step has finished before the next one starts. A table test pins down the name rule, and
 * the last test follows the result page's ways back.
 */
#include "account/addresses/AddressRoadCommitedViewController.h"
#include "account/addresses/NewAddRoleInfoViewController.h"
#include "account/addresses/ResidentNameRule.h"
#include "account/pickers/QCPChooseCityController.h"
#include "app/RequestFailure.h"
#include "app/XmlReader.h"
#include "platform/ui/Button.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TextField.h"
#include "tests/account/addresses/HouseRegisterFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace houseregistertest;
using Fields = operatorstub::Fields;

// The cases fix both ends of the accepted range. U+4E00 and U+9FFE pass; U+4DFF and U+9FFF fail.
// Length is counted in characters, not bytes: "欧阳小明" is 12 UTF-8 bytes, yet as four characters it
// passes, while five characters fail. A four-byte character and a sequence cut short are both
// refused.
TEST(ResidentNameRuleTest, TwoToFourCommonChineseCharactersCountedAsCharacters)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // The braced vector is a temporary; the range-for keeps it alive for the whole loop. Streaming
    // the name into the expectation shows which case failed.
    for (auto& [name, valid] : std::vector<Case> {
             { "王五", true },
             { "王小明", true },
             { "欧阳小明", true },
             { "一丁", true }, // U+4E00 is the first character of the range
             { "王\u9FFE", true },
             { "王", false },
             { "欧阳小明明", false },
             { "", false },
             { "王a", false },
             { "王5", false },
             { "王 五", false },
             { "王\u4DFF", false },
             { "王\u9FFF", false },
             { "王\U00020000", false }, // outside the range, four bytes
             { "\xE7\x8E", false }, // cut in the middle of a character
         })
        EXPECT_EQ(ResidentNameRule::isValid(name), valid) << name;
}

// Each test gets a fresh page, already titled and in authentication mode, on top of the fixture's
// navigation stack.
class NewAddRoleInfoTest : public HouseRegisterFixture {
protected:
    void SetUp() override
    {
        HouseRegisterFixture::SetUp();
        page = std::make_shared<NewAddRoleInfoViewController>();
        // Title and flag are set before push, so the first layout already sees them; the title is
        // checked in the first test.
        page->setTitleName("新增认证地址");
        page->setAuthen(true);
        push(page);
    }

    // Calls the page's selection entry directly instead of going through the project picker. The
    // layout pass lets the label show the new name before a test reads it.
    void chooseProject(const std::string& id, const std::string& name)
    {
        page->setSelectedNeighborhoodId(id, name, std::string("QR"));
        window->layoutIfNeeded();
    }

    // Replaces the module's answer to one operation.
    void answerWith(const std::string& operation, operatorstub::Reply reply)
    {
        // The reply is captured by value, so the handler still holds it after this call returns.
        // Every later request to this operation gets the same reply for the rest of the test.
        server.handle(kModulePath + operation, [reply](const operatorstub::RecordedRequest&) { return reply; });
    }

    void fillPerson(const std::string& name = "王小明")
    {
        // Sets the text without typing, so no field delegate callbacks are involved.
        page->contactName()->setText(name);
    }

    // Taps the building field and waits for the buildings and, when there is a building with an id to ask
    // for, its units.
    void openBuildingPicker(bool expectUnits = true)
    {
        // Counts are read before the tap so that waiting for count + 1 means this tap's request;
        // waiting on an absolute number could return early on a request an earlier step already
        // sent.
        auto buildings = requestCount("getHouserBuildingByParam");
        auto units = requestCount("getHouserCellByParam");
        ASSERT_TRUE(harness.tap(page->buildUnitField()));
        waitFor("getHouserBuildingByParam", buildings + 1, *page);
        // Pass false when the first building has no id: then no unit request goes out, and the
        // wait would only time out.
        if (expectUnits)
            waitFor("getHouserCellByParam", units + 1, *page);
    }

    void openFloorPicker()
    {
        auto floors = requestCount("getHouserFloorByParam");
        auto rooms = requestCount("getHouserRoomByParam");
        ASSERT_TRUE(harness.tap(page->floorRoomField()));
        waitFor("getHouserFloorByParam", floors + 1, *page);
        waitFor("getHouserRoomByParam", rooms + 1, *page);
    }

    // Taps a row of the picker; a row of the first column asks for its children.
    void pick(int row, int component)
    {
        // The flag is true while the building step is current (checked at load) and false once the
        // floor picker has opened, so it tells which child operation a column-0 tap triggers.
        auto child = page->buildAndfloorBool() ? "getHouserCellByParam" : "getHouserRoomByParam";
        auto before = requestCount(child);
        auto label = page->pickerView()->viewForRow(row, component);
        // An ASSERT inside a helper only leaves the helper; the calling test keeps running but is
        // marked failed.
        ASSERT_TRUE(label) << "row " << row << " of column " << component << " is not shown";
        ASSERT_TRUE(harness.tap(label));
        // Only a tap in column 0 loads children; a tap in column 1 just records the choice, so
        // waiting on it would time out.
        if (component == 0)
            waitFor(child, before + 1, *page);
    }

    void finish()
    {
        ASSERT_TRUE(harness.tap(page->finishButton()));
        window->layoutIfNeeded();
    }

    // Building (row), unit, floor and room, each chosen in the picker and finished.
    void chooseHouse(int building, int unit, int floor, int room)
    {
        // A zero index means "keep the first row", which the picker already shows selected, so
        // that row is not tapped. For example, chooseHouse(1, 0, 0, 0) ends with "5栋-1单元" and
        // "1层-101".
        openBuildingPicker();
        if (building)
            pick(building, 0);
        if (unit)
            pick(unit, 1);
        finish();
        openFloorPicker();
        if (floor)
            pick(floor, 0);
        if (room)
            pick(room, 1);
        finish();
    }

    std::vector<std::string> column(int component)
    {
        std::vector<std::string> rows;
        auto& picker = *page->pickerView();
        // Goes through the page's own row-view method for every row the picker counts, so the
        // result reads what the data source returns for each row.
        for (int row = 0; row < picker.numberOfRowsInComponent(component); ++row)
            rows.push_back(testsupport::UiHarness::textOf(*page->viewForRow(picker, row, component, nullptr)));
        return rows;
    }

    static std::string valueOf(const NewAddRoleInfoViewController::Choice& choice, const std::string& key)
    {
        if (!choice)
            return "<absent>";
        auto found = choice->find(key);
        return found == choice->end() ? "<none>" : found->second;
    }

    // Submits and waits for the answer, if a request went; the toast shown, or "".
    std::string submitAndWait()
    {
        // The old toast is hidden first so a stale one is not read back. If no request went out,
        // the HUD never shows, runUntil returns at once, and the result is the check's toast or
        // "".
        hideToast();
        page->actionNewAddRoad();
        EXPECT_TRUE(harness.runUntil([&] { return !page->HUD().isShowing(); }, 5s));
        // Draining the main loop runs work queued after the reply, such as the toast or a push.
        foundation::RunLoop::main().drain();
        return toastText();
    }

    // The room the register has at these places of project 7.
    std::string roomId(size_t building, size_t cell, size_t floor, size_t room)
    {
        // Indices are zero-based into project 7. For example, roomId(0, 1, 1, 1) is the first
        // building, second cell, second floor and second room. Out-of-range indices throw from
        // at().
        return houseRegister().projects().at("7").buildings.at(building).cells.at(cell).floors.at(floor).rooms.at(room).infoId;
    }

    std::shared_ptr<NewAddRoleInfoViewController> page;
};

TEST_F(NewAddRoleInfoTest, LoadsWithTheTitleTheBoundPhoneAndTheThirdRole)
{
    EXPECT_EQ(page->title(), "新增认证地址");
    EXPECT_EQ(page->contactTel()->text(), kBoundPhone);
    // Role "3" is chosen before any tap.
    EXPECT_EQ(page->selectedCustomerId(), "3");
    EXPECT_TRUE(page->buildAndfloorBool());
    // Tags 1 to 3 match the role ids sent on submit: the owner button gives propertyId "2" in the
    // accepted-request test.
    EXPECT_EQ(page->rentButton()->tag(), 1);
    EXPECT_EQ(page->ownerButton()->tag(), 2);
    EXPECT_EQ(page->tenantButton()->tag(), 3);
    harness.snapshot("house-authentication");

    struct Case {
        std::shared_ptr<ui::Button> tapped;
        const char* role;
    };
    for (auto& [tapped, role] : std::vector<Case> {
             { page->tenantButton(), "3" }, { page->ownerButton(), "2" }, { page->rentButton(), "1" } }) {
        // The tenant button is already selected, so its case checks the starting state without a
        // tap.
        if (tapped != page->tenantButton()) {
            ASSERT_TRUE(harness.tap(tapped));
        }
        EXPECT_EQ(page->selectedCustomerId(), role);
        for (auto& button : { page->rentButton(), page->ownerButton(), page->tenantButton() }) {
            EXPECT_EQ(button->borderWidth(), 1);
            // Exactly one button, the last one tapped, has the blue border; all three keep width
            // 1.
            EXPECT_EQ(button->borderColor(), button == tapped ? ui::Color::blueColor() : ui::Color::lightGray())
                << "role " << role;
        }
    }
}

TEST_F(NewAddRoleInfoTest, FieldsOpenOnlyInOrder)
{
    // Before a project is chosen the name field refuses focus and asks for the project.
    ASSERT_TRUE(harness.tap(page->contactName()));
    EXPECT_EQ(toastText(), "请选择项目");
    EXPECT_FALSE(page->contactName()->isFirstResponder());

    // With a project still missing, the name check comes first and sets the field's placeholder;
    // entering a name clears it.
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    EXPECT_EQ(toastText(), "请输入姓名");
    EXPECT_EQ(page->contactName()->placeholder(), "请输入");

    fillPerson();
    hideToast();
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    EXPECT_EQ(toastText(), "请选择项目");
    EXPECT_EQ(page->contactName()->placeholder(), "");
    EXPECT_FALSE(page->isPickerShowing());

    // The floor field asks for a unit first, even though no project has been chosen.
    ASSERT_TRUE(harness.tap(page->floorRoomField()));
    EXPECT_EQ(toastText(), "请先选择单元");
    EXPECT_FALSE(page->isPickerShowing());
    // None of the refused taps reached the register.
    EXPECT_EQ(requestCount("getHouserBuildingByParam") + requestCount("getHouserFloorByParam"), 0u);

    chooseProject("7", "阳光花园");
    EXPECT_EQ(page->selectedLabel()->text(), "阳光花园");
    ASSERT_TRUE(harness.tap(page->contactName()));
    EXPECT_TRUE(page->contactName()->isFirstResponder());
}

TEST_F(NewAddRoleInfoTest, TheTwoPickerStepsAskTheRegisterAndFillTheFields)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    openBuildingPicker();
    ASSERT_TRUE(page->isPickerShowing());
    EXPECT_FALSE(page->buildUnitField()->isFirstResponder()) << "the field takes no typing";
    EXPECT_EQ(page->pickerView()->tag(), 0);
    auto bounds = page->view()->bounds();
    // The picker is 216 points high and sits at the bottom. With a 667-point-high view its top is
    // at 451. The 30-point button bar shares that top edge, and the overlay button covers the
    // whole view.
    EXPECT_EQ(page->pickerViewBackButton()->frame(), bounds);
    EXPECT_EQ(page->pickerView()->frame(), ui::Rect(0, bounds.height() - 216, bounds.width(), 216));
    EXPECT_EQ(page->closeAndFinishButtonView()->frame(), ui::Rect(0, bounds.height() - 216, bounds.width(), 30));
    EXPECT_EQ(column(0), (std::vector<std::string> { "3栋", "5栋" }));
    EXPECT_EQ(column(1), (std::vector<std::string> { "1单元", "2单元" }));
    // The building id is read from the first building, which is selected when the picker opens;
    // the unit request must carry that id.
    auto buildingId = valueOf(page->selectBuildDic(), "convertBuildingId");
    EXPECT_EQ(lastRequest("getHouserBuildingByParam")->params, (Fields { { "projectId", "7" }, { "perSize", "8000" } }));
    EXPECT_EQ(lastRequest("getHouserBuildingByParam")->method, "POST");
    EXPECT_EQ(lastRequest("getHouserCellByParam")->params,
        (Fields { { "projectId", "7" }, { "buildingId", buildingId }, { "perSize", "8000" } }));
    harness.snapshot("house-authentication-building-picker");

    // A column-1 tap selects the second unit without a request, and finish writes "building-unit"
    // into the field.
    pick(1, 1);
    EXPECT_EQ(valueOf(page->selectUnitDic(), "address"), "2单元");
    finish();
    EXPECT_FALSE(page->isPickerShowing());
    EXPECT_EQ(page->buildUnitField()->text(), "3栋-2单元");

    openFloorPicker();
    EXPECT_EQ(page->pickerView()->tag(), 1);
    EXPECT_FALSE(page->buildAndfloorBool());
    auto cellId = valueOf(page->selectUnitDic(), "convertCellId");
    // Each step sends the ids of every parent chosen so far, together with the project and a page
    // size of 8000.
    EXPECT_EQ(lastRequest("getHouserFloorByParam")->params,
        (Fields { { "projectId", "7" }, { "buildingId", buildingId }, { "cellId", cellId }, { "perSize", "8000" } }));
    EXPECT_EQ(column(0), (std::vector<std::string> { "1层", "2层" }));
    pick(1, 0);
    EXPECT_EQ(lastRequest("getHouserRoomByParam")->params,
        (Fields { { "projectId", "7" }, { "buildingId", buildingId }, { "cellId", cellId },
            { "floorId", valueOf(page->selectFloorDic(), "convertFloorId") }, { "perSize", "8000" } }));
    EXPECT_EQ(column(1), (std::vector<std::string> { "201", "202" }));
    pick(1, 1);
    harness.snapshot("house-authentication-floor-picker");
    finish();
    EXPECT_EQ(page->floorRoomField()->text(), "2层-202");
    // The chosen room's infoId is what the submit later sends as houseInfoId.
    EXPECT_EQ(valueOf(page->selectRoomDic(), "infoId"), roomId(0, 1, 1, 1));
}

TEST_F(NewAddRoleInfoTest, AnAcceptedRequestLeadsToTheResultPageAndAddsAPendingHouse)
{
    // Captures log output from here on, so the check at the end covers everything the submit
    // printed.
    apptest::LogCapture log;
    chooseProject("7", "阳光花园");
    fillPerson("欧阳小明");
    page->contactTel()->setText("13912345678");
    ASSERT_TRUE(harness.tap(page->ownerButton()));
    // Building row 1 with the first unit, floor and room gives roomId(1, 0, 0, 0) as houseInfoId.
    chooseHouse(1, 0, 0, 0);
    EXPECT_EQ(page->buildUnitField()->text(), "5栋-1单元");
    EXPECT_EQ(page->floorRoomField()->text(), "1层-101");

    EXPECT_EQ(submitAndWait(), "提交成功");
    auto sent = lastRequest("authOwenerLocation");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(sent->params,
        (Fields { { "houseInfoId", roomId(1, 0, 0, 0) }, { "owenId", kUserId }, { "regNumber", "13912345678" },
            { "regName", "欧阳小明" }, { "propertyId", "2" }, { "projectId", "7" }, { "source", "3" } }));
    ASSERT_TRUE(harness.runUntil([&] { return navigation->topViewController() != page; }));
    auto result = std::dynamic_pointer_cast<AddressRoadCommitedViewController>(navigation->topViewController());
    ASSERT_TRUE(result);
    window->layoutIfNeeded();
    EXPECT_EQ(result->title(), "提交成功");
    harness.snapshot("house-authentication-result");

    auto houses = book().houses(kUserId);
    ASSERT_EQ(houses.size(), 1u);
    EXPECT_EQ(houses[0].authen, "2");
    // The pending house's address joins project, building, unit and room with spaces.
    EXPECT_EQ(houses[0].address, "阳光花园 5栋 1单元 101");

    // The same house again: the page stays with its input.
    navigation->popViewController(false);
    window->layoutIfNeeded();
    EXPECT_EQ(submitAndWait(), "该地址已认证过");
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(page->contactName()->text(), "欧阳小明");
    EXPECT_EQ(page->floorRoomField()->text(), "1层-101");

    // No log line may carry the name, the typed phone or the bound phone.
    for (auto& line : log.lines()) {
        EXPECT_EQ(line.find("欧阳小明"), std::string::npos) << line;
        EXPECT_EQ(line.find("13912345678"), std::string::npos) << line;
        EXPECT_EQ(line.find(kBoundPhone), std::string::npos) << line;
    }
}

TEST_F(NewAddRoleInfoTest, SubmitChecksInOrder)
{
    struct Case {
        const char* what;
        bool signedIn;
        bool project;
        std::string name;
        std::string phone;
        bool house;
        std::string toast;
    };
    // Each case breaks one input, so the toast shows the order of the checks: project, name
    // present, name rule, phone, then house. Only the last case passes them all.
    std::vector<Case> cases {
        { "no project", true, false, "王小明", "13912345678", true, "请选择项目" },
        { "no name", true, true, "", "13912345678", true, "请输入姓名" },
        { "one character", true, true, "王", "13912345678", true, "请输入正确的姓名" },
        { "five characters", true, true, "欧阳小明明", "13912345678", true, "请输入正确的姓名" },
        { "Latin letter", true, true, "王a", "13912345678", true, "请输入正确的姓名" },
        { "digit", true, true, "王5", "13912345678", true, "请输入正确的姓名" },
        { "ten-digit phone", true, true, "王小明", "1391234567", true, "请填写正确的电话号码" },
        { "phone starting with 2", true, true, "王小明", "23912345678", true, "请填写正确的电话号码" },
        { "no house", true, true, "王小明", "13912345678", false, "请填写详细地址" },
        { "name starting at U+4E00", true, true, "一丁", "13912345678", true, "提交成功" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A fresh page per case keeps choices from leaking between cases; popping to root removes
        // it afterwards.
        page = std::make_shared<NewAddRoleInfoViewController>();
        push(page);
        if (each.project) {
            chooseProject("7", "阳光花园");
            if (each.house) {
                fillPerson();
                // The house is only chosen when the project is there; the name and phone below
                // overwrite what fillPerson set.
                chooseHouse(0, 0, 0, 0);
            }
        }
        page->contactName()->setText(each.name);
        page->contactTel()->setText(each.phone);
        EXPECT_EQ(submitAndWait(), each.toast);
        navigation->popToRootViewController(false);
    }
    // Only the U+4E00 case reaches the server.
    EXPECT_EQ(requestCount("authOwenerLocation"), 1u);
}

TEST_F(NewAddRoleInfoTest, SignedOutSubmitAsksToSignInAndSendsNothing)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    chooseHouse(0, 0, 0, 0);
    // Signing out after the house is chosen means every other check passes, so the only thing left
    // to refuse is the missing sign-in.
    LoginConfig::Instance().clearUserInfo();
    hideToast();
    page->actionNewAddRoad();
    // Alerts are listed as "title|message".
    EXPECT_EQ(alerts(), (std::vector<std::string> { "提示|亲，您还没有登录" }));
    EXPECT_EQ(requestCount("authOwenerLocation"), 0u);
}

TEST_F(NewAddRoleInfoTest, RepliesOtherThanAcceptedOrKnownAndFailuresKeepThePage)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    chooseHouse(0, 0, 0, 0);
    // A well-formed reply with a code other than the accepted or known ones gives the generic
    // failure toast.
    answerWith("authOwenerLocation", { 200, "text/xml", "<string>0</string>" });
    EXPECT_EQ(submitAndWait(), "提交失败");
    // An HTTP error gives the shared service-failure text instead. In both cases the page and its
    // input stay.
    answerWith("authOwenerLocation", { 500, "text/plain", "down" });
    EXPECT_EQ(submitAndWait(), kServiceFailureText);
    EXPECT_EQ(navigation->topViewController(), page);
    EXPECT_EQ(page->contactName()->text(), "王小明");
}

TEST_F(NewAddRoleInfoTest, AnEmptyRegisterClosesThePickerWithAnAlertWithoutAskingForUnits)
{
    chooseProject("8", "西湖印象");
    fillPerson();
    // Held back, so that the picker can be seen before the reply.
    server.handle(kModulePath + "getHouserBuildingByParam", [this](const operatorstub::RecordedRequest& request) {
        auto reply = houseRegister().answer("getHouserBuildingByParam", request);
        reply.delay = 300ms;
        return reply;
    });
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    ASSERT_TRUE(page->isPickerShowing());
    EXPECT_EQ(column(0), (std::vector<std::string> { "全部" }));
    EXPECT_EQ(column(1), (std::vector<std::string> { "全部" }));
    waitFor("getHouserBuildingByParam", 1, *page);
    // Project 8 has no buildings, so the reply closes the picker and raises the alert instead of
    // keeping an empty column.
    EXPECT_FALSE(page->isPickerShowing());
    EXPECT_EQ(alerts(), (std::vector<std::string> { "提示|您所在的社区暂不支持该功能！" }));
    EXPECT_EQ(requestCount("getHouserCellByParam"), 0u) << "a building without an id has no units to ask for";
    EXPECT_EQ(page->buildUnitField()->text(), "");
}

TEST_F(NewAddRoleInfoTest, FinishOnEmptyChoicesWritesAllAndAllAfterAFailedStep)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    // A failed building request is treated as an error, not as an empty register: the picker stays
    // open and no alert appears.
    answerWith("getHouserBuildingByParam", { 500, "text/plain", "down" });
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    waitFor("getHouserBuildingByParam", 1, *page);
    EXPECT_TRUE(page->isPickerShowing()) << "a failed step leaves the picker open";
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(toastText(), kServiceFailureText) << "the empty column is a failure, not a place without homes";
    // The choice is an empty Record, not absent, so finish writes the placeholder text into both
    // halves.
    EXPECT_EQ(page->selectBuildDic(), Record {});
    finish();
    EXPECT_EQ(page->buildUnitField()->text(), "全部-全部");
}

TEST_F(NewAddRoleInfoTest, AStepWhoseParentHasNoIdIsNotSentAndShowsAll)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    // One building with an address but no id element.
    answerWith("getHouserBuildingByParam",
        { 200, "text/xml", "<houseInfoBeans><houseInfo><address>9栋</address></houseInfo></houseInfoBeans>" });
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    waitFor("getHouserBuildingByParam", 1, *page);
    // Gives a unit request that should not be sent time to show up before the count is checked.
    pass(100ms);
    EXPECT_EQ(requestCount("getHouserCellByParam"), 0u);
    EXPECT_EQ(column(0), (std::vector<std::string> { "9栋" }));
    EXPECT_EQ(column(1), (std::vector<std::string> { "全部" }));
    EXPECT_TRUE(page->isPickerShowing()) << "buildings came, so this is no empty register";
    EXPECT_TRUE(alerts().empty());
}

TEST_F(NewAddRoleInfoTest, ARoomWithoutAnIdIsNotSubmitted)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    // Every room in the reply lacks an infoId, so the field still shows "1层-101" but no room id
    // can be sent.
    answerWith("getHouserRoomByParam",
        { 200, "text/xml", "<houseInfoBeans><houseInfo><address>101</address></houseInfo></houseInfoBeans>" });
    chooseHouse(0, 0, 0, 0);
    EXPECT_EQ(page->floorRoomField()->text(), "1层-101");
    // The refusal is an alert, not a toast, so submitAndWait returns "".
    EXPECT_EQ(submitAndWait(), "");
    EXPECT_EQ(alerts(), (std::vector<std::string> { "温馨提示|请选择详细地址" }));
    EXPECT_EQ(requestCount("authOwenerLocation"), 0u);
}

// Floor and room stay only under the building and unit they were chosen under.
TEST_F(NewAddRoleInfoTest, AnotherBuildingOrUnitDropsFloorAndRoom)
{
    struct Case {
        const char* what;
        int building, unit;
        bool kept;
        std::string fields;
    };
    // Each case first settles on floor row 1 and room row 1 ("2层-202") under building 0, unit 0,
    // then reopens the building step.
    for (auto& each : std::vector<Case> {
             { "same building and unit", 0, 0, true, "3栋-1单元" },
             { "other unit", 0, 1, false, "3栋-2单元" },
             { "other building", 1, 0, false, "5栋-1单元" },
         }) {
        SCOPED_TRACE(each.what);
        page = std::make_shared<NewAddRoleInfoViewController>();
        push(page);
        chooseProject("7", "阳光花园");
        fillPerson();
        chooseHouse(0, 0, 1, 1);
        EXPECT_EQ(page->floorRoomField()->text(), "2层-202");

        // Reopening sends a fresh unit request, which openBuildingPicker waits for before a row is
        // picked.
        openBuildingPicker();
        if (each.building)
            pick(each.building, 0);
        if (each.unit)
            pick(each.unit, 1);
        finish();
        EXPECT_EQ(page->buildUnitField()->text(), each.fields);
        if (each.kept) {
            EXPECT_EQ(page->floorRoomField()->text(), "2层-202");
            EXPECT_EQ(valueOf(page->selectRoomDic(), "infoId"), roomId(0, 0, 1, 1));
        } else {
            EXPECT_EQ(page->floorRoomField()->text(), "");
            EXPECT_FALSE(page->selectRoomDic());
            EXPECT_FALSE(page->selectFloorDic());
            // With floor and room dropped, submit stops at the house check.
            EXPECT_EQ(submitAndWait(), "请填写详细地址");
        }
        navigation->popToRootViewController(false);
    }
}

TEST_F(NewAddRoleInfoTest, LeavingThePickerWithoutFinishPutsBackWhatTheFieldsShow)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    // The starting choice is building 0, unit 1, floor 0, room 1, so the fields read "3栋-2单元" and
    // "1层-102".
    chooseHouse(0, 1, 0, 1);
    auto shown = page->selectBuildDic();

    openBuildingPicker();
    pick(1, 0);
    EXPECT_EQ(valueOf(page->selectBuildDic(), "address"), "5栋");
    // The close button puts back the building from before the picker opened, and the unit stays
    // "2单元".
    ASSERT_TRUE(harness.tap(page->closeButton()));
    EXPECT_FALSE(page->isPickerShowing());
    EXPECT_EQ(page->selectBuildDic(), shown);
    EXPECT_EQ(valueOf(page->selectUnitDic(), "address"), "2单元");

    openBuildingPicker();
    pick(1, 0);
    // The dimmed area: the picker slides away, then the overlay goes.
    page->pickerViewBackButtonClicked();
    EXPECT_EQ(page->selectBuildDic(), shown);
    // The overlay stays until the slide-away animation ends; 0.3 s of clock brings it down.
    EXPECT_TRUE(page->isPickerShowing());
    harness.advanceClock(0.3);
    EXPECT_FALSE(page->isPickerShowing());
    EXPECT_EQ(page->buildUnitField()->text(), "3栋-2单元");
    EXPECT_EQ(page->floorRoomField()->text(), "1层-102");

    EXPECT_EQ(submitAndWait(), "提交成功");
    // Submit uses the room chosen before both abandoned pickers.
    EXPECT_EQ(lastRequest("authOwenerLocation")->param("houseInfoId"), roomId(0, 1, 0, 1));
}

TEST_F(NewAddRoleInfoTest, ALateReplyCountsOnlyWhileItsParentIsCurrent)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    auto firstBuilding = houseRegister().projects().at("7").buildings.at(0).id;
    // The units of the first building come late.
    server.handle(kModulePath + "getHouserCellByParam", [this, firstBuilding](const operatorstub::RecordedRequest& request) {
        auto reply = houseRegister().answer("getHouserCellByParam", request);
        if (request.param("buildingId") == firstBuilding)
            reply.delay = 500ms;
        return reply;
    });
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    waitFor("getHouserBuildingByParam", 1, *page);
    ASSERT_EQ(requestCount("getHouserCellByParam"), 1u);
    // Another building before the first one's units have come.
    auto label = page->pickerView()->viewForRow(1, 0);
    ASSERT_TRUE(harness.tap(label));
    // Tapping the second building sends a second unit request while the first is still pending;
    // 800 ms is enough for the late reply to arrive.
    waitFor("getHouserCellByParam", 2, *page);
    pass(800ms);
    EXPECT_EQ(valueOf(page->selectBuildDic(), "address"), "5栋");
    // The late units of the first building must not replace the second building's single unit.
    EXPECT_EQ(column(1), (std::vector<std::string> { "1单元" }));
    // The unit's building id has to match the selected building, which rules out a unit left over
    // from the first reply.
    EXPECT_EQ(valueOf(page->selectUnitDic(), "convertBuildingId"), valueOf(page->selectBuildDic(), "convertBuildingId"));

    // A reply for a picker already closed changes nothing either.
    finish();
    // Reopening asks for the buildings and, because a building is preselected, its units again;
    // closing before they arrive leaves the earlier choice to be checked.
    ASSERT_TRUE(harness.tap(page->buildUnitField()));
    waitFor("getHouserBuildingByParam", 2, *page);
    ASSERT_TRUE(harness.tap(page->closeButton()));
    pass(800ms);
    EXPECT_FALSE(page->isPickerShowing());
    EXPECT_EQ(valueOf(page->selectBuildDic(), "address"), "5栋");
    EXPECT_EQ(valueOf(page->selectUnitDic(), "convertBuildingId"), valueOf(page->selectBuildDic(), "convertBuildingId"));
}

TEST_F(NewAddRoleInfoTest, FinishBeforeTheUnitsComeShowsNoUnitOfAnotherBuilding)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    auto secondBuilding = houseRegister().projects().at("7").buildings.at(1).id;
    // The second building's units are held back by 400 ms, so finish can be pressed before they
    // come.
    server.handle(kModulePath + "getHouserCellByParam", [this, secondBuilding](const operatorstub::RecordedRequest& request) {
        auto reply = houseRegister().answer("getHouserCellByParam", request);
        if (request.param("buildingId") == secondBuilding)
            reply.delay = 400ms;
        return reply;
    });
    openBuildingPicker();
    // Column-0 tap without waiting, so the unit request is still in flight.
    ASSERT_TRUE(harness.tap(page->pickerView()->viewForRow(1, 0)));
    // The loading overlay is over the bar now; the button's action as a quick finger would give it.
    page->finishButtonClick();
    // With no units yet, the unit half shows the placeholder and the unit choice is an empty
    // Record.
    EXPECT_EQ(page->buildUnitField()->text(), "5栋-全部");
    EXPECT_EQ(page->selectUnitDic(), Record {});
    // 600 ms is past the 400 ms delay, so the late reply has arrived by the time the choice is
    // checked again.
    pass(600ms);
    EXPECT_EQ(page->selectUnitDic(), Record {}) << "the late units belong to a closed picker";
}

TEST_F(NewAddRoleInfoTest, AnotherProjectEmptiesTheFieldsAndDropsTheChoices)
{
    chooseProject("7", "阳光花园");
    fillPerson();
    chooseHouse(0, 0, 0, 0);

    // The same project again empties the fields; its choices still hold.
    chooseProject("7", "阳光花园");
    EXPECT_EQ(page->buildUnitField()->text(), "");
    EXPECT_EQ(page->floorRoomField()->text(), "");
    EXPECT_FALSE(page->buildList());
    EXPECT_TRUE(page->selectUnitDic());

    // A different project clears the building, unit and room choices.
    chooseProject("9", "钱江新城");
    EXPECT_EQ(page->selectedLabel()->text(), "钱江新城");
    EXPECT_FALSE(page->selectBuildDic());
    EXPECT_FALSE(page->selectUnitDic());
    EXPECT_FALSE(page->selectRoomDic());
    hideToast();
    // With the unit gone, the floor field asks for a unit again instead of opening.
    ASSERT_TRUE(harness.tap(page->floorRoomField()));
    EXPECT_EQ(toastText(), "请先选择单元");
    EXPECT_FALSE(page->isPickerShowing());
}

TEST_F(NewAddRoleInfoTest, TheProjectButtonOpensTheProjectPickerWithThisPageAsDelegate)
{
    // The project list comes back empty, so the pushed picker does not need real data.
    server.script("kvtapp/rest/projectInfo/sortProjectList", { 200, "text/xml", "<list/>" });
    ASSERT_TRUE(harness.tap(page->buttonSelectNeighbood()));
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    // The page is cast to the delegate base before comparing, so the pointer matches the delegate
    // subobject even with multiple bases.
    EXPECT_EQ(picker->delegate().get(), static_cast<QCPChooseCityDelegate*>(page.get()));
    EXPECT_FALSE(picker->isSaveData());
}

// The result page finds the address book by what it is.
class AddressBookStandIn : public BaseViewController {
public:
    // Only the class name differs from BaseViewController; that name is what the result page looks
    // for.
    std::string className() const override { return "RoadAddressManageViewController"; }
};

TEST_F(NewAddRoleInfoTest, TheResultPageLeadsBackToTheAddressBookOrTheRoot)
{
    auto book = std::make_shared<AddressBookStandIn>();
    auto below = std::make_shared<BaseViewController>();
    struct Case {
        const char* what;
        bool withBook;
        std::function<void(AddressRoadCommitedViewController&)> action;
        std::shared_ptr<ui::ViewController> expectedTop;
    };
    // A null expectedTop means navigation must stay on the result page.
    std::vector<Case> cases {
        { "back arrow", true, [](auto& result) { result.navBarLeftItemBackBtnClick(); }, book },
        { "back to the list", true, [](auto& result) { result.backAddressListButtonClicked(); }, book },
        { "back to the start", true, [](auto& result) { result.backToHomeButtonClicked(); }, root },
        { "no address book: stays", false, [](auto& result) { result.backAddressListButtonClicked(); }, nullptr },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        navigation->popToRootViewController(false);
        // Each case rebuilds the stack: root, then the address book or a plain controller, a new
        // page, and the result page.
        navigation->pushViewController(each.withBook ? std::shared_ptr<ui::ViewController>(book) : below, false);
        navigation->pushViewController(std::make_shared<NewAddRoleInfoViewController>(), false);
        auto result = std::make_shared<AddressRoadCommitedViewController>();
        navigation->pushViewController(result, false);
        window->layoutIfNeeded();
        each.action(*result);
        // Animations are finished and the loop drained so that a pop has fully finished before the
        // top is read.
        ui::View::finishAllAnimations();
        foundation::RunLoop::main().drain();
        EXPECT_EQ(navigation->topViewController(), each.expectedTop ? each.expectedTop : result);
    }
}

}
