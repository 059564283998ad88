/*
 * Tests for the contact address editor. They cover field checks before any request, the sign-in
 * check, adding and remembering fields, the duplicate guard, reply handling, updating a record,
 * the project picker, and keeping names and phones out of the log. openEditor pushes a fresh
 * editor: with a record to change, or none to add. fill sets the three text fields. submit clears
 * the toast, taps commit and settles, so toastText() shows only that submit's message.
 */
#include "account/addresses/NewNormalAddressViewController.h"
#include "account/pickers/NeighBorHoodModel.h"
#include "account/pickers/QCPChooseCityController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "tests/account/addresses/AddressBookFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace addressbooktest;

namespace {

using Editor = NewNormalAddressViewController;

// A name, phone and address that pass every check, used wherever a case needs valid input.
constexpr const char* kName = "韩梅梅";
constexpr const char* kPhone = "13900139000";
constexpr const char* kAddress = "阳光花园南门 2号商铺";

class ContactAddressEditorTest : public AddressBookFixture {
protected:
    // The title follows the mode: "更新地址" when a record is given, "新增地址" when adding.
    std::shared_ptr<Editor> openEditor(std::shared_ptr<RoadData> record = nullptr)
    {
        auto page = std::make_shared<Editor>();
        page->setTitleName(record ? "更新地址" : "新增地址");
        page->setRoadData(std::move(record));
        navigation->pushViewController(page, false);
        window->layoutIfNeeded();
        return page;
    }

    void fill(Editor& page, const std::string& name, const std::string& phone, const std::string& address)
    {
        page.contactName()->setText(name);
        page.contactTel()->setText(phone);
        page.detailAddress()->setText(address);
    }

    void submit(Editor& page)
    {
        hideToast();
        ASSERT_TRUE(harness.tap(page.buttonCommit()));
        settle();
    }

    // Closes each visible alert through its first button without animation, so the next case
    // starts with none.
    void dismissAlerts()
    {
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
    }
};

// The name is checked first, so empty input reports only the missing name. One- and five-character
// names and names with Latin letters, a digit or a space are refused. Two or three characters
// pass. A phone must have eleven digits and may not start with 2, and the address is checked last.
// The same page is reused throughout, and no case may send anything.
TEST_F(ContactAddressEditorTest, FieldsAreCheckedInOrderBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        const char* phone;
        const char* address;
        const char* toast;
    };
    const Case cases[] = {
        { "", "", "", "请填写姓名" },
        { "李", kPhone, kAddress, "请输入正确的姓名" },
        { "李雷雷雷雷", kPhone, kAddress, "请输入正确的姓名" },
        { "Li雷", kPhone, kAddress, "请输入正确的姓名" },
        { "李雷1", kPhone, kAddress, "请输入正确的姓名" },
        { "李 雷", kPhone, kAddress, "请输入正确的姓名" },
        { "一丁", "1390013900", kAddress,
            "请填写正确的电话号码" }, // "一" is a name character; ten digits are not a phone
        { kName, "23900139000", kAddress, "请填写正确的电话号码" },
        { kName, kPhone, "", "请填写详细地址" },
    };
    auto page = openEditor();
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.phone + "/" + c.address);
        fill(*page, c.name, c.phone, c.address);
        submit(*page);
        EXPECT_EQ(toastText(), c.toast);
    }
    EXPECT_EQ(requestsTo("uploadCrmBuildLocation"), 0u);
    EXPECT_EQ(navigation->topViewController(), page);
    harness.snapshot("contact-address-editor");
}

// Signed out, valid input raises a single alert and no request at all.
TEST_F(ContactAddressEditorTest, SignedOutSubmitAsksToSignInAndSendsNothing)
{
    auto page = openEditor();
    LoginConfig::Instance().userLogout();
    fill(*page, kName, kPhone, kAddress);
    submit(*page);
    EXPECT_EQ(alerts().size(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ContactAddressEditorTest, AddingSendsTheFieldsRemembersThemForThisUserAndGoesBack)
{
    auto page = openEditor();
    page->setSelectedNeighborhoodId(std::string("8"), std::string("西湖印象"), std::nullopt);
    fill(*page, "一丁", kPhone, kAddress);
    submit(*page);
    auto request = server.lastRequestTo(kModule + "uploadCrmBuildLocation");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->params,
        (operatorstub::Fields { { "userId", "1001" }, { "address", kAddress }, { "contactTel", kPhone },
            { "contactName", "一丁" }, { "projectId", "8" } }));
    EXPECT_EQ(toastText(), "提交成功");
    EXPECT_NE(navigation->topViewController(), page);
    EXPECT_EQ(book->contacts("1001").size(), 1u);
    EXPECT_EQ(defaults().string(Editor::UserIdKey), "1001");
    EXPECT_EQ(defaults().string(Editor::AddressKey), kAddress);
    EXPECT_EQ(defaults().string(Editor::ContactTelKey), kPhone);
    EXPECT_EQ(defaults().string(Editor::ContactNameKey), "一丁");
    EXPECT_EQ(defaults().string(Editor::ProjectIdKey), "8");

    // Without a project the project id is neither sent nor remembered.
    page = openEditor();
    fill(*page, kName, kPhone, kAddress);
    submit(*page);
    request = server.lastRequestTo(kModule + "uploadCrmBuildLocation");
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->param("projectId"));
    EXPECT_FALSE(defaults().object(Editor::ProjectIdKey));
}

// Each addition opens a fresh editor, submits valid input, and returns the alerts it raised.
// Repeating a project addition is refused with an alert and sends nothing. Additions without a
// project always pass. The guard seems to compare only against the last remembered addition and
// user: a project addition after a project-less one passes, as does one by user 2002.
TEST_F(ContactAddressEditorTest, TheSameAddressTwiceIsRefusedOnlyForTheSameUserAndProject)
{
    auto add = [&](bool withProject) {
        auto page = openEditor();
        if (withProject)
            page->setSelectedNeighborhoodId(std::string("7"), std::string("阳光花园"), std::string("q"));
        fill(*page, kName, kPhone, kAddress);
        submit(*page);
        auto shown = alerts();
        dismissAlerts();
        navigation->popToRootViewController(false);
        return shown;
    };
    EXPECT_TRUE(add(true).empty());
    EXPECT_EQ(add(true), (std::vector<std::string> { "|此地址已经添加过哦" }));
    EXPECT_EQ(requestsTo("uploadCrmBuildLocation"), 1u) << "the repeat sends nothing";

    EXPECT_TRUE(add(false).empty()) << "without a project the guard never matches";
    EXPECT_TRUE(add(false).empty());
    EXPECT_EQ(requestsTo("uploadCrmBuildLocation"), 3u);

    EXPECT_TRUE(add(true).empty()) << "the last addition had no project";
    signIn("2002");
    EXPECT_TRUE(add(true).empty()) << "another resident may add the same address";
    EXPECT_EQ(requestsTo("uploadCrmBuildLocation"), 5u);
    EXPECT_EQ(book->contacts("2002").size(), 1u);
}

// Only the success answer completes an addition. "0", "2" and an empty text are all refusals. A
// body that is not XML, or a 500, is a failed exchange instead. Either way the page stays, the
// input stays, and nothing is remembered.
TEST_F(ContactAddressEditorTest, AnyAnswerButDoneIsAFailedAddition)
{
    struct Case {
        const char* name;
        operatorstub::Reply reply;
        const char* toast;
    };
    const Case cases[] = {
        { "refused", { .body = "<string>0</string>" }, "提交失败" },
        { "another text", { .body = "<string>2</string>" }, "提交失败" },
        { "no text", { .body = "<string></string>" }, "提交失败" },
        // A reply that is no XML document is no answer, not a refusal: the exchange failed.
        { "not XML", { .body = "oops" }, kServiceFailureText },
        { "server error", { .status = 500, .body = "down" }, kServiceFailureText },
    };
    auto page = openEditor();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing the reply by value keeps the handler valid after this loop iteration ends.
        server.handle(kModule + "uploadCrmBuildLocation", [reply = c.reply](const auto&) { return reply; });
        fill(*page, kName, kPhone, kAddress);
        submit(*page);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(navigation->topViewController(), page);
        EXPECT_EQ(page->contactName()->text(), kName) << "the input stays";
        EXPECT_FALSE(defaults().object(Editor::AddressKey));
    }
}

// The fields are filled from the record, and the picker button does nothing while a record is
// being changed. A refusal shows "修改失败" and keeps the page. After book->install restores the
// book's normal handlers, the update carries relateId and the three fields, shows no toast, pops,
// and changes the stored address.
TEST_F(ContactAddressEditorTest, ChangingKeepsTheProjectAndGoesBackOnlyWhenDone)
{
    seed("1001", { contact("c1") });
    auto record = std::make_shared<RoadData>(contact("c1"));
    record->setProjectName("阳光花园");
    auto page = openEditor(record);
    EXPECT_EQ(page->title(), "更新地址");
    EXPECT_EQ(page->selectedLabel()->text(), "阳光花园");
    EXPECT_EQ(page->contactName()->text(), "韩梅梅");
    EXPECT_EQ(page->contactTel()->text(), "13900139000");
    EXPECT_EQ(page->detailAddress()->text(), "南门 c1");
    ASSERT_TRUE(harness.tap(page->buttonSelectNeighbood()));
    EXPECT_EQ(navigation->topViewController(), page) << "a change keeps the record's project";

    server.handle(kModule + "updateCrmLocation",
        [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .body = "<string>0</string>" }; });
    page->detailAddress()->setText("北门 1号");
    submit(*page);
    EXPECT_EQ(toastText(), "修改失败");
    EXPECT_EQ(navigation->topViewController(), page);

    book->install(server);
    submit(*page);
    auto request = server.lastRequestTo(kModule + "updateCrmLocation");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->params,
        (operatorstub::Fields { { "relateId", "c1" }, { "address", "北门 1号" }, { "contactName", "韩梅梅" },
            { "contactTel", "13900139000" } }));
    EXPECT_EQ(toastText(), "");
    EXPECT_NE(navigation->topViewController(), page);
    EXPECT_EQ(book->contacts("1001").at(0).address, "北门 1号");
}

// The picker gets the editor as its delegate and must not save the choice. An id with no name sets
// the id but leaves the label empty, and creates a model with an empty name and QR code. A full
// choice then shows the name.
TEST_F(ContactAddressEditorTest, ProjectPickerChoiceIsShownAndKept)
{
    auto page = openEditor();
    ASSERT_TRUE(harness.tap(page->buttonSelectNeighbood()));
    auto picker = std::dynamic_pointer_cast<QCPChooseCityController>(navigation->topViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->delegate(), std::static_pointer_cast<QCPChooseCityDelegate>(page));
    EXPECT_FALSE(picker->isSaveData()) << "the resident's own project stays as it is";
    navigation->popViewController(false);

    page->setSelectedNeighborhoodId(std::string("9"), std::nullopt, std::nullopt);
    EXPECT_EQ(page->selectedLabel()->text(), "");
    EXPECT_EQ(page->selectedCustomerId(), "9");
    ASSERT_TRUE(page->neighBorHoodModel());
    EXPECT_EQ(page->neighBorHoodModel()->projectName(), "");
    EXPECT_EQ(page->neighBorHoodModel()->qrCode(), "");
    page->setSelectedNeighborhoodId(std::string("7"), std::string("阳光花园"), std::string("q7"));
    EXPECT_EQ(page->selectedLabel()->text(), "阳光花园");
    EXPECT_EQ(page->selectedCustomerId(), "7");
}

// One submit succeeds and one gets a 500. No captured log line may contain either name or either
// phone.
TEST_F(ContactAddressEditorTest, NamesAndPhonesNeverReachTheLog)
{
    apptest::LogCapture log;
    auto page = openEditor();
    fill(*page, kName, kPhone, kAddress);
    submit(*page);
    server.handle(kModule + "uploadCrmBuildLocation",
        [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { .status = 500, .body = "down" }; });
    page = openEditor();
    fill(*page, "李雷", "13800138000", kAddress);
    submit(*page);
    for (auto& line : log.lines()) {
        for (auto* secret : { kName, kPhone, "李雷", "13800138000" })
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

}
