/*
 * Drives the neighbourhood picker on screen through a PickerFixture whose server answers every
 * kSortPath search by filtering a three-row catalogue on the projectName parameter, so each reply
 * depends on what the picker sent. Each test gets its picker from showPicker, which sets the root
 * and save flags, attaches a ChoiceRecorder as delegate, shows it and waits for the first search.
 * The test then taps, types or calls handlers and checks the requests sent, the names listed, the
 * stored defaults, the delegate calls and the navigation. The catalogue and the recorder are
 * per-test fixture state, so the one looping test clears recorded requests and choices at each
 * pass.
 */
#include "account/pickers/NeighBoorHoodViewCellTableViewCell.h"
#include "account/pickers/NeighBorHoodModel.h"
#include "account/pickers/SelectNeighborhoodViewController.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/RequestFailure.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/location/Geocoder.h"
#include "platform/location/LocationManager.h"
#include "platform/ui/Button.h"
#include "tests/account/PickerTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace pickertest;

// Shorthand for the shared defaults store, where the tests read back the chosen project, its
// qrCode and the user agent.
foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// Builds a search reply with one project element per row: row[0] is the id, row[1] the name and
// row[2], when present, the qrCode. Every row needs at least two elements. A two-element row such
// as {"8","西湖印象"} gives a project with no qrCode element at all, which later reads as an absent
// code rather than an empty one.
std::string projects(const std::vector<std::vector<std::string>>& rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>";
    for (auto& row : rows) {
        xml += "<project><projectId>" + row[0] + "</projectId><projectName>" + row[1] + "</projectName>";
        if (row.size() > 2)
            xml += "<qrCode>" + row[2] + "</qrCode>";
        xml += "</project>";
    }
    // The project picker by city's elements in the same reply are no projects of this list.
    return xml
        + "<sameCityNameProject><projectId>99</projectId><projectName>别处</projectName></sameCityNameProject></list>";
}

// The arguments of one delegate call, kept as optionals so a test can tell an absent qrCode from
// an empty one.
struct Choice {
    std::optional<std::string> projectId;
    std::optional<std::string> projectName;
    std::optional<std::string> qrCode;
};

// Appends each setSelectedNeighborhoodId call in order, so a test can check both how many times
// the delegate heard a choice and what it heard.
class ChoiceRecorder : public SelectNeighborhoodDelegate {
public:
    void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode) override
    {
        choices.push_back({ projectId, projectName, qrCode });
    }
    std::vector<Choice> choices;
};

// An empty qrCode value stays present as an empty string, a missing key gives an empty optional,
// and an unknown key such as other is ignored.
TEST(NeighBorHoodModelTest, TakesTheThreeFieldsAndLeavesMissingOnesAbsent)
{
    auto full = BaseModel::fromDictionary<NeighBorHoodModel>(
        { { "projectId", "7" }, { "projectName", "阳光花园" }, { "qrCode", "" }, { "other", "x" } });
    EXPECT_EQ(full->projectId(), "7");
    EXPECT_EQ(full->projectName(), "阳光花园");
    EXPECT_EQ(full->qrCode(), "") << "empty is not absent";
    auto bare = BaseModel::fromDictionary<NeighBorHoodModel>({ { "projectName", "西湖印象" } });
    EXPECT_FALSE(bare->projectId());
    EXPECT_FALSE(bare->qrCode());
}

// The server answers the name searched for: every project whose name contains it.
class NeighbourhoodPickerTest : public PickerFixture {
protected:
    // Registers after the base SetUp so the fixture's server already exists. The handler treats a
    // missing projectName as empty and keeps each catalogue row whose name contains it as a byte
    // substring. An empty name matches all three rows, 花园 matches rows 7 and 21, and an unknown
    // name matches none, which gives a reply holding only the sameCityNameProject element.
    void SetUp() override
    {
        PickerFixture::SetUp();
        server.handle(kSortPath, [this](const operatorstub::RecordedRequest& request) {
            auto name = request.param("projectName").value_or("");
            std::vector<std::vector<std::string>> found;
            for (auto& row : catalogue) {
                if (row[1].find(name) != std::string::npos)
                    found.push_back(row);
            }
            return xmlReply(projects(found));
        });
    }

    // Flags and delegate are set before show, so the first load and any later choice see them. The
    // function returns only after one kSortPath request has been recorded. asRoot also goes to
    // show, which decides how the picker is placed.
    std::shared_ptr<SelectNeighborhoodViewController> showPicker(bool asRoot, bool saveData)
    {
        auto picker = std::make_shared<SelectNeighborhoodViewController>();
        picker->setIsRootVC(asRoot);
        picker->setIsSaveData(saveData);
        picker->setDelegate(recorder);
        show(picker, asRoot);
        waitForRequests(kSortPath, 1, *picker);
        return picker;
    }

    // Gives the names in the picker's model order. A model without a name appears as <absent>, so
    // a dropped field shows up as a mismatch rather than as an empty string.
    std::vector<std::string> listed(const SelectNeighborhoodViewController& picker) const
    {
        std::vector<std::string> names;
        for (auto& model : picker.neighborhoodData())
            names.push_back(model->projectName().value_or("<absent>"));
        return names;
    }

    // Row 8 has no qrCode, so its reply omits the element. Rows 7 and 21 share the two-character
    // suffix 花园, which the substring search test relies on.
    std::vector<std::vector<std::string>> catalogue {
        { "7", "阳光花园", "QR-7" },
        { "8", "西湖印象" },
        { "21", "望京花园", "QR-21" },
    };
    // Held through a shared pointer so the picker can keep it as its delegate while the test reads
    // what it recorded.
    std::shared_ptr<ChoiceRecorder> recorder { std::make_shared<ChoiceRecorder>() };
};

TEST_F(NeighbourhoodPickerTest, FirstLoadSearchesWithAnEmptyNameAndListsTheReply)
{
    auto picker = showPicker(false, false);
    EXPECT_EQ(picker->title(), "选择小区");
    auto first = server.lastRequestTo(kSortPath);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->method, "GET");
    // The first search sends an empty projectName with usePtSetting 1 and no other parameter. The
    // handler answers it with the whole catalogue in catalogue order.
    EXPECT_EQ(first->params, (operatorstub::Fields { { "projectName", "" }, { "usePtSetting", "1" } }));
    EXPECT_EQ(listed(*picker), (std::vector<std::string> { "阳光花园", "西湖印象", "望京花园" }));
    // The row height of 40 and the border width, colour and radius are fixed layout values that
    // the picker sets.
    EXPECT_EQ(picker->tableView()->rectForRowAtIndexPath({ 0, 0 }).height(), 40);
    EXPECT_TRUE(harness.findByText("西湖印象", { .root = picker->tableView().get() }));
    EXPECT_EQ(picker->searchBorderView()->borderWidth(), 1);
    EXPECT_EQ(picker->searchBorderView()->borderColor(), ui::Color::rgb255(200, 200, 200));
    EXPECT_EQ(picker->searchBorderView()->cornerRadius(), 4);
    harness.snapshot("neighbourhood-picker");
}

TEST_F(NeighbourhoodPickerTest, TheSearchButtonAndTheReturnKeySearchByTheTypedName)
{
    auto picker = showPicker(false, false);
    ASSERT_TRUE(harness.tap(picker->searchTextField()));
    ASSERT_TRUE(harness.type("花园"));
    ASSERT_TRUE(harness.tap(picker->searchButton()));
    waitForRequests(kSortPath, 2, *picker);
    EXPECT_EQ(server.lastRequestTo(kSortPath)->param("projectName"), "花园");
    EXPECT_EQ(listed(*picker), (std::vector<std::string> { "阳光花园", "望京花园" }));

    // Two backspaces remove the two characters typed earlier, so the field is empty before the
    // next name is typed.
    ASSERT_TRUE(harness.deleteBackward(2));
    ASSERT_TRUE(harness.type("西湖"));
    // The return key has to start a search on its own, because the third request can only come
    // from it.
    ASSERT_TRUE(harness.pressReturn());
    EXPECT_FALSE(picker->searchTextField()->isFirstResponder()) << "the return key dismisses the keyboard";
    waitForRequests(kSortPath, 3, *picker);
    EXPECT_EQ(listed(*picker), (std::vector<std::string> { "西湖印象" }));

    // A reply without project elements empties the list.
    picker->searchTextField()->setText("无此小区");
    // Calling the handler directly skips the keyboard, so only the request and the emptying of the
    // list are under test.
    picker->searchBtnClickHandler();
    waitForRequests(kSortPath, 4, *picker);
    EXPECT_TRUE(picker->neighborhoodData().empty());
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 0);
}

TEST_F(NeighbourhoodPickerTest, AFailedSearchKeepsTheListAndSaysSo)
{
    auto picker = showPicker(false, false);
    // With the scripts cleared and a 500 scripted for kSortPath, the second search fails, while
    // the three rows from the first search must stay listed.
    server.clearScripts();
    operatorstub::Reply broken;
    broken.status = 500;
    server.script(kSortPath, broken);
    picker->searchBtnClickHandler();
    waitForRequests(kSortPath, 2, *picker);
    EXPECT_EQ(listed(*picker).size(), 3u);
    EXPECT_EQ(toastText(), kServiceFailureText);
}

TEST_F(NeighbourhoodPickerTest, AStoredChoiceWritesTheQrCodeOfTheReplyOrRemovesIt)
{
    struct Case {
        const char* name;
        const char* id;
        std::optional<std::string> qrCode;
    };
    const Case cases[] = {
        { "阳光花园", "7", "QR-7" },
        { "西湖印象", "8", std::nullopt },
    };
    // Signing in as user 1001 gives the service-type request and the user agent a user id to
    // carry.
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        recorder->choices.clear();
        // A stale code before each pass shows that the choice overwrites it with the reply's code,
        // or removes it when the row had none, as row 8 does.
        defaults().setString("qrCode", "QR-OLD");
        auto picker = showPicker(false, true);
        ASSERT_TRUE(harness.tapText(c.name, { .root = picker->tableView().get() }));
        // Only a stored choice sends the service-type request, so the checks wait for that request
        // before reading the store.
        waitForRequests(kServiceTypePath, 1, *picker);

        EXPECT_EQ(defaults().string("projectId"), c.id);
        EXPECT_EQ(defaults().string("projectName"), c.name);
        EXPECT_EQ(defaults().string("qrCode"), c.qrCode);
        auto sync = server.lastRequestTo(kServiceTypePath);
        EXPECT_EQ(sync->param("projectId"), c.id);
        EXPECT_EQ(sync->param("userId"), "1001");
        ASSERT_EQ(recorder->choices.size(), 1u);
        EXPECT_EQ(recorder->choices[0].projectId, c.id);
        EXPECT_EQ(recorder->choices[0].qrCode, c.qrCode);
        // below is the controller the fixture put under the picker, so the picker has popped back
        // to it.
        EXPECT_EQ(navigation->topViewController(), below);
        EXPECT_TRUE(server.requestsTo(kHistoryPath).empty()) << "this picker keeps no history";
        // The stored user agent ends with (userId,projectId), for example (1001,7) in the first
        // case.
        EXPECT_TRUE(defaults().string("UserAgent").value_or("").ends_with(std::string("(1001,") + c.id + ")"));
    }
}

TEST_F(NeighbourhoodPickerTest, AChoiceNotStoredStillReachesTheDelegateAndPops)
{
    // A prior projectId of 3 has to survive, because this picker is shown with saveData false.
    defaults().setString("projectId", "3");
    auto picker = showPicker(false, false);
    ASSERT_TRUE(harness.tapText("望京花园", { .root = picker->tableView().get() }));
    foundation::RunLoop::main().drain();
    EXPECT_EQ(defaults().string("projectId"), "3");
    ASSERT_EQ(recorder->choices.size(), 1u);
    EXPECT_EQ(recorder->choices[0].projectName, "望京花园");
    EXPECT_EQ(recorder->choices[0].qrCode, "QR-21");
    EXPECT_EQ(navigation->topViewController(), below);
    EXPECT_TRUE(server.requestsTo(kServiceTypePath).empty());

    // Without a delegate that listens the screen still pops.
    auto quiet = showPicker(false, false);
    // A plain SelectNeighborhoodDelegate replaces the recorder, so this choice is not recorded and
    // the pop is checked on its own.
    quiet->setDelegate(std::make_shared<SelectNeighborhoodDelegate>());
    ASSERT_TRUE(harness.tapText("望京花园", { .root = quiet->tableView().get() }));
    EXPECT_EQ(navigation->topViewController(), below);
}

TEST_F(NeighbourhoodPickerTest, ARootPickerHandsOverToANewTabShell)
{
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" } }, 2);
    // The AppDelegate is made before the tap, so its user list can be read after the picker swaps
    // the window's root for a MainViewController.
    auto app = std::make_shared<AppDelegate>();
    auto picker = showPicker(true, true);
    ASSERT_TRUE(harness.tapText("阳光花园", { .root = picker->tableView().get() }));
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(window->rootViewController()));
    // One entry in the app delegate's list shows that the signed-in user was added on the way into
    // the tab shell.
    EXPECT_EQ(app->userArray().size(), 1u);
    EXPECT_EQ(defaults().string("qrCode"), "QR-7");
}

TEST_F(NeighbourhoodPickerTest, ATapElsewhereEndsEditingAndStillReachesTheRowUnderIt)
{
    auto picker = showPicker(false, false);
    ASSERT_TRUE(harness.tap(picker->searchTextField()));
    ASSERT_TRUE(picker->searchTextField()->isFirstResponder());
    // The tap lands on a row while the field is still editing. The picker has to end editing and
    // also select the row, so one tap gives exactly one choice, row 8.
    ASSERT_TRUE(harness.tapText("西湖印象", { .root = picker->tableView().get() }));
    EXPECT_FALSE(picker->searchTextField()->isFirstResponder());
    ASSERT_EQ(recorder->choices.size(), 1u) << "the tap chose the row as well";
    EXPECT_EQ(recorder->choices[0].projectId, "8");
}

TEST_F(NeighbourhoodPickerTest, TheLocationFixIsTakenOnceAndOnlyWithLocationServices)
{
    auto picker = showPicker(false, false);
    ASSERT_TRUE(picker->locationManager());
    EXPECT_TRUE(picker->locationManager()->isUpdating());
    EXPECT_EQ(picker->locationManager()->distanceFilter(), 100);
    // The first fix has to stop updates and start a single reverse geocode. runUntil waits up to
    // two seconds for updating to end.
    location::LocationManager::deliverLocation(30.25, 120.16);
    ASSERT_TRUE(harness.runUntil([&] { return !picker->locationManager()->isUpdating(); }, 2s));
    EXPECT_EQ(location::Geocoder::requests().size(), 1u);
    // A second fix after updates have stopped must not start another geocode.
    location::LocationManager::deliverLocation(30.26, 120.17);
    foundation::RunLoop::main().drain();
    EXPECT_EQ(location::Geocoder::requests().size(), 1u) << "later fixes are not heard";

    // With location services off, the picker makes no location manager, yet it still loads and
    // lists the same three rows.
    foundation::Settings::shared().set("location_services", "off");
    auto without = showPicker(false, false);
    EXPECT_FALSE(without->locationManager());
    EXPECT_EQ(listed(*without).size(), 3u) << "the screen works the same";
}

}
