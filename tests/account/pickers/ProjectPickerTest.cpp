/*
 * Tests the project picker QCPChooseCityController in two layers. Plain tests feed XML to
 * parseProjectList and read its lists and table answers without a screen. The ProjectPickerTest
 * fixture scripts kSortPath replies, shows the picker and drives it with taps, then checks the
 * requests to kSortPath, kHistoryPath and kServiceTypePath, the stored defaults, the delegate
 * calls and the window. The XML helpers build replies from city groups, city projects and nearby
 * projects, and kEstates is the shared reply that most tests load. QCPCityGroupCell, the nearby
 * block in section 0, is also checked on its own for distance text, buttons and height.
 */
#include "account/PersonalCenterSuggestViewController.h"
#include "account/pickers/PinyinHelper.h"
#include "account/pickers/QCPChooseCityController.h"
#include "account/pickers/QCPCityGroupCell.h"
#include "account/pickers/QCPSearchHintCell.h"
#include "app/AppDelegate.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "app/UserModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Device.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"
#include "tests/account/PickerTestSupport.h"
#include "tests/support/HeldPath.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace pickertest;

// Shorthand for the shared defaults store, where the choice, the qrCode, the location and the user
// agent are read and set.
foundation::UserDefaults& defaults() { return foundation::UserDefaults::standard(); }

// Wraps element text in the projectList root. Callers pass raw strings that go in unescaped, so
// malformed cases can be built on purpose.
std::string reply(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><projectList>" + body + "</projectList>";
}

std::string project(const std::string& id, const std::string& name)
{
    return "<sameCityNameProject><projectId>" + id + "</projectId><projectName>" + name
        + "</projectName></sameCityNameProject>";
}

// An empty projects string gives a city whose project group is present but empty, which the parser
// turns into no section and no letter.
std::string city(const std::string& name, const std::string& projects)
{
    return "<groupByCityName><cityName>" + name + "</cityName><sameCityNameProjects>" + projects
        + "</sameCityNameProjects></groupByCityName>";
}

// The distance goes in as text, as the server sends it; 1234 later shows in the block as 1.2km.
std::string nearby(const std::string& distance, const std::string& id, const std::string& name)
{
    return "<projectBeansByDistance><distance>" + distance + "</distance><projectId>" + id + "</projectId><projectName>"
        + name + "</projectName></projectBeansByDistance>";
}

// Four cities in letter order, two of them under H, and two projects nearby.
const std::string kEstates = reply("<isLocation>Y</isLocation>" + nearby("1234", "7", "阳光花园")
    + nearby("850.7", "8", "西湖印象") + city("北京", project("21", "望京花园") + project("22", "朝阳雅苑"))
    + city("杭州", project("7", "阳光花园") + project("8", "西湖印象") + project("10", "滨江锦园"))
    + city("合肥", project("51", "政务新区")) + city("上海", project("41", "浦东绿苑") + project("42", "徐汇名邸")));

// Names a missing value <absent>, so a comparison against expected names fails visibly instead of
// matching an empty string.
std::vector<std::string> namesOf(const QCPChooseCityController::Cities& cities)
{
    std::vector<std::string> names;
    for (auto& city : cities)
        names.push_back(city->projectName.value_or("<absent>"));
    return names;
}

// Lists ids in order; nearby lists are compared through it.
std::vector<std::string> idsOf(const QCPChooseCityController::Cities& cities)
{
    std::vector<std::string> ids;
    for (auto& city : cities)
        ids.push_back(city->projectId.value_or("<absent>"));
    return ids;
}

// Arguments of one delegate call; optionals let the tests see that this picker passes no qrCode at
// all.
struct Choice {
    std::optional<std::string> projectId;
    std::optional<std::string> projectName;
    std::optional<std::string> qrCode;
};

// Records every choice in order, so tests can check that a choice reached the delegate exactly
// once, or not at all.
class ChoiceRecorder : public QCPChooseCityDelegate {
public:
    void setSelectedNeighborhoodId(const std::optional<std::string>& projectId,
        const std::optional<std::string>& projectName, const std::optional<std::string>& qrCode) override
    {
        choices.push_back({ projectId, projectName, qrCode });
    }
    std::vector<Choice> choices;
};

// The reply rules need no screen on display: the picker reads a reply into its lists and answers the table.
TEST(ProjectPickerReply, ReadsCitiesIndexLettersAndNearbyProjects)
{
    // sections is citySection in reply order, and indexTitles holds the distinct sorted letters.
    // nearbyRows is what section 0 reports: one while the nearby block is shown, even with no
    // projects in it, and zero once isLocation is N.
    struct Case {
        const char* what;
        std::string xml;
        std::vector<std::string> sections;
        std::vector<std::string> indexTitles;
        std::optional<std::string> isLocation;
        std::vector<std::string> nearbyIds;
        int nearbyRows;
    };
    // kEstates lists 北京, 杭州, 合肥, 上海, so the sections keep that order while the letters collapse to
    // B, H, S. In the last case, text that is not XML leaves every list empty, yet the block row
    // stays.
    const Case cases[] = {
        { "cities in reply order, letters sorted and distinct", kEstates, { "北京", "杭州", "合肥", "上海" },
            { "B", "H", "S" }, "Y", { "7", "8" }, 1 },
        { "a city without projects adds neither section nor letter",
            reply("<isLocation>N</isLocation>" + city("广州", project("31", "珠江新城"))
                + "<groupByCityName><cityName>深圳</cityName></groupByCityName>" + city("武汉", "")),
            { "广州" }, { "G" }, "N", {}, 0 },
        { "located but nothing nearby shows the empty block",
            reply("<isLocation>Y</isLocation>" + city("北京", project("21", "望京花园"))), { "北京" }, { "B" }, "Y", {},
            1 },
        { "not located: nearby projects are not read",
            reply(
                "<isLocation>N</isLocation>" + nearby("10", "7", "阳光花园") + city("北京", project("21", "望京花园"))),
            { "北京" }, { "B" }, "N", {}, 0 },
        { "no isLocation: the block stays, nearby projects are not read",
            reply(nearby("10", "7", "阳光花园") + city("北京", project("21", "望京花园"))), { "北京" }, { "B" },
            std::nullopt, {}, 1 },
        { "a city without a name is listed under #",
            reply("<groupByCityName><sameCityNameProjects>" + project("61", "无名小区")
                + "</sameCityNameProjects></groupByCityName>" + city("北京", project("21", "望京花园"))),
            { "#", "北京" }, { "#", "B" }, std::nullopt, {}, 1 },
        { "the first cityName and the first isLocation count",
            reply("<isLocation>Y</isLocation><isLocation>N</isLocation><groupByCityName><cityName>上海</cityName>"
                  "<cityName>北京</cityName><sameCityNameProjects>"
                + project("41", "浦东绿苑") + "</sameCityNameProjects><sameCityNameProjects>"
                + project("42", "徐汇名邸") + "</sameCityNameProjects></groupByCityName>"),
            { "上海" }, { "S" }, "Y", {}, 1 },
        { "text that is not XML", "<<not xml", {}, {}, std::nullopt, {}, 1 },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto picker = std::make_shared<QCPChooseCityController>();
        // A bare TableView is enough, because the data-source methods take the table as an
        // argument and never need it on screen.
        ui::TableView table;
        picker->parseProjectList(c.xml);
        EXPECT_EQ(picker->citySection(), c.sections);
        EXPECT_EQ(picker->noChSection(), c.indexTitles);
        EXPECT_EQ(picker->sectionIndexTitlesForTableView(table), c.indexTitles);
        EXPECT_EQ(picker->isLocation(), c.isLocation);
        EXPECT_EQ(idsOf(picker->commonCityData()), c.nearbyIds);
        // There is one section per city plus section 0 for the nearby block, so kEstates gives
        // five.
        EXPECT_EQ(picker->numberOfSectionsInTableView(table), static_cast<int>(c.sections.size()) + 1);
        EXPECT_EQ(picker->numberOfRowsInSection(table, 0), c.nearbyRows);
    }
}

TEST(ProjectPickerReply, ProjectsKeepTheirCityLetterAndLatinSearchKeys)
{
    auto picker = std::make_shared<QCPChooseCityController>();
    picker->parseProjectList(kEstates);
    ui::TableView table;
    // Section 2 is the second city, 杭州, with its three projects. In cityDatas the same city sits
    // at index 1, because section 0 is the nearby block.
    ASSERT_EQ(picker->numberOfRowsInSection(table, 2), 3);
    auto& sunshine = picker->cityDatas().at(1)->arrayCitys.at(0);
    EXPECT_EQ(sunshine->projectId, "7");
    EXPECT_EQ(sunshine->projectName, "阳光花园");
    // initials holds the city's index letter, H from 杭州, not the project's own first letter Y.
    EXPECT_EQ(sunshine->initials, "H");
    EXPECT_EQ(sunshine->pinyin, "yangguanghuayuan");
    EXPECT_EQ(sunshine->shortName, "yghy");
    // City projects carry no qrCode or distance in the reply, so both stay absent.
    EXPECT_FALSE(sunshine->qrCode);
    EXPECT_FALSE(sunshine->distance);
    // recordCityData is every city project flattened in reply order, which is also the order in
    // which search results come back.
    EXPECT_EQ(namesOf(picker->recordCityData()),
        (std::vector<std::string> {
            "望京花园", "朝阳雅苑", "阳光花园", "西湖印象", "滨江锦园", "政务新区", "浦东绿苑", "徐汇名邸" }));
}

// ICU is several megabytes that a session would otherwise hold to its end: a list read lets it go, and the
// next list reads alike.
TEST(ProjectPickerReply, AListReadLetsTheTransliterationGoAndTheNextReadsAlike)
{
    // Two fresh pickers in a row. After each parse the transliteration is unloaded, so the second
    // parse has to load it again and still give the same keys.
    for (int list = 0; list < 2; ++list) {
        SCOPED_TRACE(list);
        auto picker = std::make_shared<QCPChooseCityController>();
        picker->parseProjectList(kEstates);
        EXPECT_FALSE(PinyinHelper::isLoaded());
        auto& sunshine = picker->cityDatas().at(1)->arrayCitys.at(0);
        EXPECT_EQ(sunshine->initials, "H");
        EXPECT_EQ(sunshine->pinyin, "yangguanghuayuan");
    }
}

TEST(ProjectPickerReply, NearbyProjectsPairTheirFieldsByPosition)
{
    auto picker = std::make_shared<QCPChooseCityController>();
    // One element carrying two projects, and one with a surplus distance.
    picker->parseProjectList(reply("<isLocation>Y</isLocation><projectBeansByDistance><distance>100</distance>"
                                   "<distance>200</distance><projectId>7</projectId><projectId>8</projectId>"
                                   "<projectName>阳光花园</projectName><projectName>西湖印象</projectName>"
                                   "</projectBeansByDistance>"
        + std::string("<projectBeansByDistance><distance>300</distance><distance>400</distance><projectId>9</projectId>"
                      "<projectName>钱江新城</projectName></projectBeansByDistance>")));
    // Within one element, the n-th distance, id and name make the n-th project. The second
    // element's extra distance 400 has no id to pair with and is dropped, so three projects come
    // out with distances 100, 200 and 300.
    auto& nearbyCities = picker->commonCityData();
    ASSERT_EQ(nearbyCities.size(), 3u);
    EXPECT_EQ(idsOf(nearbyCities), (std::vector<std::string> { "7", "8", "9" }));
    EXPECT_EQ(namesOf(nearbyCities), (std::vector<std::string> { "阳光花园", "西湖印象", "钱江新城" }));
    EXPECT_EQ(nearbyCities[1]->distance, "200");
    EXPECT_EQ(nearbyCities[2]->distance, "300");
    // nearlyProjectId is the id of the first nearby project, 7 here.
    EXPECT_EQ(picker->nearlyProjectId(), "7");
}

TEST(ProjectPickerReply, OneIndexTitlePerLetterJumpingToItsFirstCity)
{
    auto picker = std::make_shared<QCPChooseCityController>();
    ui::TableView table;
    picker->parseProjectList(kEstates);
    // cityDic maps a letter to the indexes of its cities as strings, counted from zero among the
    // cities. H covers 杭州 at 1 and 合肥 at 2. The lookup takes the first index and adds one for the
    // nearby block, so B gives 0+1, H gives 1+1 and S gives 3+1.
    EXPECT_EQ(picker->cityDic().at("H"), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "B", 0), 1);
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "H", 1), 2) << "杭州, the first H city";
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "S", 2), 4);

    // Cities out of letter order: the letter still leads to its own city.
    picker->parseProjectList(reply(city("上海", project("41", "浦东绿苑")) + city("北京", project("21", "望京花园"))));
    // This reply puts 上海 before 北京, so the titles sort to B, S while the sections stay S at 1 and
    // B at 2. The lookup follows cityDic, not the title's position.
    EXPECT_EQ(picker->noChSection(), (std::vector<std::string> { "B", "S" }));
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "S", 1), 1);
    EXPECT_EQ(picker->sectionForSectionIndexTitle(table, "B", 0), 2);
}

TEST(ProjectPickerSearch, FindsProjectsByChineseAndLatinLetters)
{
    struct Case {
        const char* typed;
        std::vector<std::string> found;
    };
    // Typed text is trimmed and matched against the Chinese names, against the full pinyin
    // regardless of case and spaces, and against the initials. Words such as pin, pinyin or
    // shortName match no project.
    const Case cases[] = {
        { "花园", { "望京花园", "阳光花园" } },
        { "  西湖 ", { "西湖印象" } },
        { "YangGuang", { "阳光花园" } },
        { "yang guang", { "阳光花园" } },
        { "yghy", { "阳光花园" } },
        { "pdly", { "浦东绿苑" } },
        { "pin", {} },
        { "pinyin", {} },
        { "shortName", {} },
        { "zzz", {} },
    };
    // One picker serves every case, so each search has to work from the parsed lists alone,
    // whatever the previous search left behind.
    auto picker = std::make_shared<QCPChooseCityController>();
    picker->parseProjectList(kEstates);
    ui::TableView table;
    for (auto& c : cases) {
        SCOPED_TRACE(c.typed);
        picker->searchWithText(c.typed);
        EXPECT_TRUE(picker->isSearch());
        EXPECT_EQ(namesOf(picker->searchCities()), c.found);
        EXPECT_EQ(picker->numberOfSectionsInTableView(table), 1);
        EXPECT_TRUE(picker->sectionIndexTitlesForTableView(table).empty());
        EXPECT_EQ(picker->heightForHeaderInSection(table, 0), 0);
        // Nothing found leaves one row: the hint.
        EXPECT_EQ(picker->numberOfRowsInSection(table, 0), std::max<int>(1, static_cast<int>(c.found.size())));
    }

    // After trimming, only spaces leave nothing, and the table is back to the nearby block plus
    // four cities.
    picker->searchWithText("   ");
    EXPECT_FALSE(picker->isSearch()) << "spaces alone leave search mode";
    EXPECT_EQ(picker->numberOfSectionsInTableView(table), 5);
}

TEST(ProjectPickerNearbyBlock, ShowsExactlyTheGivenProjectsWithTheirDistances)
{
    struct Case {
        const char* metres;
        const char* shown;
    };
    // Metres are divided by 1000 and shown to one decimal: 1234 gives 1.2, 850.7 gives 0.8 and
    // 12500 gives 12.5. Text that is not a number shows 0.0, as an absent distance does.
    const Case cases[] = {
        { "1234", "距离1.2km" },
        { "850.7", "距离0.8km" },
        { "12500", "距离12.5km" },
        { "0", "距离0.0km" },
        { "far", "距离0.0km" },
    };
    for (auto& c : cases)
        EXPECT_EQ(QCPCityGroupCell::distanceText(std::string(c.metres)), c.shown) << c.metres;
    EXPECT_EQ(QCPCityGroupCell::distanceText(std::nullopt), "距离0.0km");

    // Builds a nearby project directly, without the parser, so the cell is tested on its own.
    auto make = [](const char* id, const char* name, const char* distance) {
        auto project = std::make_shared<QCPCity>();
        project->projectId = id;
        project->projectName = name;
        project->distance = distance;
        return project;
    };
    // The frame gives the cell a phone-width layout before the buttons are placed.
    auto cell = QCPCityGroupCell::make();
    cell->setFrame(ui::Rect(0, 0, 375, 200));
    cell->setCityArray({ make("7", "阳光花园", "1234"), make("8", "西湖印象", "850.7") });
    EXPECT_TRUE(cell->noDataLabel()->isHidden());
    EXPECT_TRUE(cell->warnImg()->isHidden());
    ASSERT_EQ(cell->arrayCityButtons().size(), 2u);
    EXPECT_EQ(cell->arrayCityButtons()[1]->currentTitle(), "西湖印象");
    EXPECT_EQ(cell->arrayCityButtons()[1]->tag(), 1);
    EXPECT_EQ(cell->arrayCityLabels()[1]->text(), "距离0.8km");
    // The height is 43 per project plus 40, so 126 for two.
    EXPECT_EQ(QCPCityGroupCell::getCellHeightOfCityArray(cell->cityArray()), 43 * 2 + 40);

    // A shorter list replaces the longer one: its own names and distances, nothing left over.
    cell->setCityArray({ make("9", "钱江新城", "5120") });
    ASSERT_EQ(cell->arrayCityButtons().size(), 1u);
    ASSERT_EQ(cell->arrayCityLabels().size(), 1u);
    EXPECT_EQ(cell->arrayCityButtons()[0]->currentTitle(), "钱江新城");
    EXPECT_EQ(cell->arrayCityLabels()[0]->text(), "距离5.1km");
    // A harness rooted at the cell searches its whole view tree, so a button left over from the
    // longer list would be found.
    testsupport::UiHarness inCell(cell);
    EXPECT_TRUE(inCell.findAllByText("西湖印象").empty());

    // An empty list removes every button, and shows the no-data label and the warning image with a
    // fixed height of 60.
    cell->setCityArray({});
    EXPECT_TRUE(cell->arrayCityButtons().empty());
    EXPECT_FALSE(cell->noDataLabel()->isHidden());
    EXPECT_FALSE(cell->warnImg()->isHidden());
    EXPECT_EQ(QCPCityGroupCell::getCellHeightOfCityArray({}), 60);
}

// The picker on screen against the stand-in operator.
class ProjectPickerTest : public PickerFixture {
protected:
    // Scripts the reply before the picker exists, because showing it starts the first load. xml
    // defaults to kEstates.
    std::shared_ptr<QCPChooseCityController> showPicker(bool asRoot, bool saveData, const std::string& xml = kEstates)
    {
        server.script(kSortPath, xmlReply(xml));
        auto picker = std::make_shared<QCPChooseCityController>();
        picker->setIsRootVC(asRoot);
        picker->setIsSaveData(saveData);
        picker->setDelegate(recorder);
        show(picker, asRoot);
        waitForLoad(*picker, 1);
        return picker;
    }

    // Loads are counted across the picker's life, so a refresh waits for count 2, then 3, and so
    // on.
    void waitForLoad(QCPChooseCityController& picker, size_t count) { waitForRequests(kSortPath, count, picker); }

    // Stores user 1001 in the sign-in record only, which later tests read back as ownerinfoId and
    // in the user agent.
    static void signIn() { LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "userName", "李雷" } }, 2); }

    // Searches only inside the table, so text in the title or the search bar never counts as a
    // row.
    std::shared_ptr<ui::View> rowShowing(const std::string& text, QCPChooseCityController& picker)
    {
        return harness.findByText(text, { .root = picker.tableView().get() });
    }

    std::shared_ptr<ChoiceRecorder> recorder { std::make_shared<ChoiceRecorder>() };
};

TEST_F(ProjectPickerTest, ShowsTheNearbyBlockCitiesAndTheLetterIndex)
{
    // Enough projects that every city's section can be scrolled to the top.
    std::string more;
    for (int i = 0; i < 12; ++i)
        more += project(std::to_string(100 + i), "云栖" + std::to_string(i) + "号院");
    // kEstates is cut before its closing tag, whose fourteen characters are put back after the
    // extra city 西安 is appended, so the reply stays one document.
    auto picker
        = showPicker(false, true, kEstates.substr(0, kEstates.size() - 14) + city("西安", more) + "</projectList>");
    EXPECT_EQ(picker->title(), "选择项目");
    EXPECT_EQ(picker->searchBar()->placeholder(), "请输入项目中文名称");
    EXPECT_EQ(picker->tableView()->sectionIndexTitles(), (std::vector<std::string> { "B", "H", "S", "X" }));
    EXPECT_EQ(picker->tableView()->sectionIndexColor(), ui::Color::redColor());
    // The nearby header, a nearby name with its distance, and city headers with their projects are
    // all visible at once.
    for (auto* text : { "已定位项目", "阳光花园", "距离1.2km", "距离0.8km", "北京", "望京花园", "杭州" })
        EXPECT_TRUE(rowShowing(text, *picker)) << text;
    EXPECT_FALSE(rowShowing("当前城市没有找到项目", *picker));
    // Row 0 of section 0 has to be the nearby block cell, because the height and refresh checks
    // below rely on it.
    auto block = std::dynamic_pointer_cast<QCPCityGroupCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->frame().height(), 43 * 2 + 40);
    harness.snapshot("project-picker");

    // Index title 1 is H, whose first city 杭州 is section 2. Title 2 is S, with 上海 at section 4.
    // Each jump scrolls the section's top to the top of the table.
    picker->tableView()->selectSectionIndexTitle(1);
    EXPECT_EQ(picker->tableView()->contentOffset().y, picker->tableView()->rectForSection(2).y());
    EXPECT_TRUE(rowShowing("杭州", *picker));
    picker->tableView()->selectSectionIndexTitle(2);
    EXPECT_EQ(picker->tableView()->contentOffset().y, picker->tableView()->rectForSection(4).y());
    EXPECT_TRUE(rowShowing("上海", *picker));
}

TEST_F(ProjectPickerTest, ParametersEndAtTheFirstAbsentValue)
{
    struct Case {
        const char* what;
        std::optional<std::string> lon, lat, city;
        bool signedIn;
        std::vector<std::string> load;
        std::vector<std::string> history;
    };
    // Optional values are sent in the order userLon, userLat, userCityName and stop at the first
    // missing one. With no longitude, neither latitude nor city is sent although both are stored.
    // The history request loses userLon, userLat and the owner fields the same way.
    const Case cases[] = {
        { "everything stored, signed in", "120.155070", "30.274085", "杭州市", true,
            { "projectName", "usePtSetting", "userLon", "userLat", "userCityName" },
            { "rst", "selectProjectId", "nearlyProjectId", "userLon", "userLat", "ownerinfoId", "type" } },
        { "no longitude", std::nullopt, "30.274085", "杭州市", true, { "projectName", "usePtSetting" },
            { "rst", "selectProjectId", "nearlyProjectId" } },
        { "no city, signed out", "120.155070", "30.274085", std::nullopt, false,
            { "projectName", "usePtSetting", "userLon", "userLat" },
            { "rst", "selectProjectId", "nearlyProjectId", "userLon", "userLat" } },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        LoginConfig::Instance().clearUserInfo();
        if (c.signedIn)
            signIn();
        // Removes the key when the case has no value, so a value from the previous pass cannot
        // leak in.
        auto store = [](const char* key, const std::optional<std::string>& value) {
            if (value)
                defaults().setString(key, *value);
            else
                defaults().remove(key);
        };
        store("lon", c.lon);
        store("lat", c.lat);
        store("locationCity", c.city);

        auto picker = showPicker(false, false);
        auto load = server.lastRequestTo(kSortPath);
        ASSERT_TRUE(load);
        EXPECT_EQ(load->method, "GET");
        EXPECT_EQ(paramNames(*load), c.load);
        EXPECT_EQ(load->param("projectName"), "");
        EXPECT_EQ(load->param("usePtSetting"), "1");
        if (c.lon) {
            EXPECT_EQ(load->param("userLon"), c.lon);
        }

        // 滨江锦园 is id 10 in 杭州, and nearlyProjectId is 7, the first nearby project in kEstates.
        ASSERT_TRUE(harness.tapText("滨江锦园", { .root = picker->tableView().get() }));
        waitForRequests(kHistoryPath, 1, *picker);
        auto history = server.lastRequestTo(kHistoryPath);
        ASSERT_TRUE(history);
        EXPECT_EQ(history->method, "POST");
        EXPECT_EQ(paramNames(*history), c.history);
        EXPECT_EQ(history->param("selectProjectId"), "10");
        EXPECT_EQ(history->param("nearlyProjectId"), "7");
        auto model = media::Device::model();
        // rst is the device model twice, then the system version and the vendor identifier, joined
        // by #@# and percent-encoded.
        EXPECT_EQ(history->param("rst"),
            net::percentEncode(model + "#@#" + model + "#@#" + media::Device::systemVersion() + "#@#"
                + media::Device::identifierForVendor()));
        // Only the signed-in case with every value stored sends all seven names, so the owner
        // fields are checked only there.
        if (c.history.size() == 7) {
            // Nobody put the user into the app delegate's list; the sign-in record knows them.
            EXPECT_EQ(history->param("ownerinfoId"), "1001");
            EXPECT_EQ(history->param("type"), "1");
        }
    }
}

TEST_F(ProjectPickerTest, ChoosingStoresOnlyWhenAskedAndAlwaysTellsTheDelegateAndPops)
{
    for (bool saveData : { true, false }) {
        SCOPED_TRACE(saveData ? "storing" : "not storing");
        server.clearRequests();
        recorder->choices.clear();
        signIn();
        // Stale values let the not-storing pass show that nothing was overwritten.
        defaults().setString("projectId", "3");
        defaults().setString("projectName", "旧项目");
        defaults().setString("qrCode", "QR-OLD");

        auto picker = showPicker(false, saveData);
        ASSERT_TRUE(harness.tapText("西湖印象", { .root = picker->tableView().get() }));
        waitForRequests(kHistoryPath, 1, *picker);

        ASSERT_EQ(recorder->choices.size(), 1u);
        EXPECT_EQ(recorder->choices[0].projectId, "8");
        EXPECT_EQ(recorder->choices[0].projectName, "西湖印象");
        EXPECT_FALSE(recorder->choices[0].qrCode);
        EXPECT_EQ(navigation->topViewController(), below) << "a pushed picker pops";
        EXPECT_EQ(picker->selectProjectId(), "8");
        // The user agent ends with ;kvtios(userId,projectId) taken from the stored project: 8
        // after storing, and the old 3 otherwise.
        auto agent = defaults().string("UserAgent").value_or("");
        if (saveData) {
            EXPECT_EQ(defaults().string("projectId"), "8");
            EXPECT_EQ(defaults().string("projectName"), "西湖印象");
            EXPECT_FALSE(defaults().string("qrCode")) << "this picker knows no qrCode, so the stored one goes";
            // The service-type sync goes out on its own; it need not have reached the server with the history.
            waitForRequests(kServiceTypePath, 1, *picker);
            // Exactly one sync request goes out, and it carries the new project and the signed-in
            // user.
            auto sync = server.requestsTo(kServiceTypePath);
            ASSERT_EQ(sync.size(), 1u);
            EXPECT_EQ(sync[0].method, "GET");
            EXPECT_EQ(sync[0].param("projectId"), "8");
            EXPECT_EQ(sync[0].param("userId"), "1001");
            EXPECT_TRUE(agent.ends_with(";kvtios(1001,8)")) << agent;
        } else {
            EXPECT_EQ(defaults().string("projectId"), "3");
            EXPECT_EQ(defaults().string("projectName"), "旧项目");
            EXPECT_EQ(defaults().string("qrCode"), "QR-OLD");
            EXPECT_TRUE(server.requestsTo(kServiceTypePath).empty());
            EXPECT_TRUE(agent.ends_with(";kvtios(1001,3)")) << agent;
        }
    }
}

TEST_F(ProjectPickerTest, NearbyButtonsChooseAndServiceTypesWaitForASignIn)
{
    auto picker = showPicker(false, true);
    auto block = std::dynamic_pointer_cast<QCPCityGroupCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(block);
    ASSERT_EQ(block->arrayCityButtons().size(), 2u);
    // Button 0 is the first nearby project, id 7. A button choice goes the same way as a row,
    // storing the project and sending history.
    ASSERT_TRUE(harness.tap(block->arrayCityButtons()[0]));
    waitForRequests(kHistoryPath, 1, *picker);
    ASSERT_EQ(recorder->choices.size(), 1u);
    EXPECT_EQ(recorder->choices[0].projectId, "7");
    EXPECT_EQ(defaults().string("projectId"), "7");
    // With nobody signed in, the history request carries only the three base fields.
    EXPECT_TRUE(server.requestsTo(kServiceTypePath).empty()) << "nobody is signed in";
    EXPECT_EQ(paramNames(*server.lastRequestTo(kHistoryPath)),
        (std::vector<std::string> { "rst", "selectProjectId", "nearlyProjectId" }));
}

TEST_F(ProjectPickerTest, AProjectWithoutAnIdCannotBeChosen)
{
    signIn();
    // The project element has a name but no projectId.
    auto picker = showPicker(false, true,
        reply(city("北京", "<sameCityNameProject><projectName>无号小区</projectName></sameCityNameProject>")));
    ASSERT_TRUE(harness.tapText("无号小区", { .root = picker->tableView().get() }));
    // Draining the run loop gives any request or pop started by the tap time to happen before the
    // checks.
    foundation::RunLoop::main().drain();
    EXPECT_TRUE(recorder->choices.empty());
    EXPECT_FALSE(defaults().string("projectId"));
    EXPECT_EQ(navigation->topViewController(), picker);
    EXPECT_EQ(server.requests().size(), 1u) << "only the list was asked for";
}

TEST_F(ProjectPickerTest, RootPickerMakesANewTabShellTheRootWithTheSignedInUser)
{
    signIn();
    auto app = std::make_shared<AppDelegate>();
    ASSERT_TRUE(app->userArray().empty()) << "start-up fills the list only on its road into the tab shell";
    auto picker = showPicker(true, true);
    // The base screen's left item stays, without an action: a root picker offers no way back.
    auto left = harness.findByClass("Button", { .root = picker->viewNavBarLeftItem().get() });
    ASSERT_TRUE(left);
    ASSERT_TRUE(harness.tap(left));
    EXPECT_EQ(navigation->topViewController(), picker);
    EXPECT_EQ(window->rootViewController(), navigation);

    // 政务新区 is id 51, the only project of 合肥. As a root choice it makes a MainViewController the
    // window's root and adds user 1001 to the app delegate's list.
    ASSERT_TRUE(harness.tapText("政务新区", { .root = picker->tableView().get() }));
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(window->rootViewController()));
    ASSERT_EQ(app->userArray().size(), 1u);
    EXPECT_EQ(app->userArray()[0]->userId(), "1001");
    EXPECT_EQ(defaults().string("projectId"), "51");
    waitForRequests(kHistoryPath, 1, *picker);
    EXPECT_EQ(server.lastRequestTo(kHistoryPath)->param("selectProjectId"), "51");
}

TEST_F(ProjectPickerTest, RootPickerPresentedOverTheSignInPageLeavesNothingOverTheTabShell)
{
    signIn();
    server.script(kSortPath, xmlReply(kEstates));
    auto signInPage = std::make_shared<ui::ViewController>();
    window->setRootViewController(std::make_shared<ui::NavigationController>(signInPage));
    auto picker = std::make_shared<QCPChooseCityController>();
    picker->setIsRootVC(true);
    picker->setIsSaveData(true);
    // Here the picker is presented over the sign-in page in its own navigation controller, not
    // pushed. After the choice nothing may remain presented over the new root.
    signInPage->presentViewController(std::make_shared<ui::NavigationController>(picker), false);
    foundation::RunLoop::main().drain();
    waitForLoad(*picker, 1);

    ASSERT_TRUE(harness.tapText("望京花园", { .root = picker->tableView().get() }));
    // The layout pass lets the window settle the root swap before the view tree is checked.
    window->layoutIfNeeded();
    EXPECT_TRUE(std::dynamic_pointer_cast<MainViewController>(window->rootViewController()));
    EXPECT_TRUE(window->presentedStack().empty());
    EXPECT_FALSE(picker->view()->window()) << "the picker is no longer on screen";
    EXPECT_EQ(window->rootViewController()->view()->superview().get(), window.get());
}

TEST_F(ProjectPickerTest, SearchShowsMatchesOrTheHintWhoseTapOpensTheSuggestionPage)
{
    auto picker = showPicker(false, true);
    auto field = picker->searchBar()->textField();
    ASSERT_TRUE(harness.tap(field));
    // Starting to edit shows the cancel button.
    EXPECT_TRUE(picker->searchBar()->showsCancelButton());
    EXPECT_EQ(picker->searchBar()->cancelButton()->currentTitle(), "取消");

    ASSERT_TRUE(harness.type("yang"));
    window->layoutIfNeeded();
    // yang matches the pinyin of both 朝阳雅苑 and 阳光花园, and they are listed in reply order.
    EXPECT_EQ(namesOf(picker->searchCities()), (std::vector<std::string> { "朝阳雅苑", "阳光花园" }));
    EXPECT_TRUE(picker->tableView()->sectionIndexTitles().empty());
    EXPECT_FALSE(rowShowing("北京", *picker)) << "no city headers while searching";

    // Four backspaces clear yang. pin then matches nothing, which leaves a single hint row.
    ASSERT_TRUE(harness.deleteBackward(4));
    ASSERT_TRUE(harness.type("pin"));
    window->layoutIfNeeded();
    EXPECT_TRUE(picker->searchCities().empty());
    auto hint = std::dynamic_pointer_cast<QCPSearchHintCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->hintLabel()->text(), "请提供所在项目信息，我们立即联系物业为您开通");
    EXPECT_EQ(hint->submitLabel()->text(), "我要提交");
    EXPECT_EQ(hint->submitLabel()->textColor(), ui::Color::rgb255(69, 76, 244));
    EXPECT_EQ(hint->hintLabel()->font().size, 11);
    EXPECT_EQ(hint->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    harness.snapshot("project-picker-search-hint");

    // Tapping the hint pushes the suggestion page. Popping it without animation returns to the
    // picker, still in search mode.
    ASSERT_TRUE(harness.tap(hint));
    EXPECT_TRUE(std::dynamic_pointer_cast<PersonalCenterSuggestViewController>(navigation->topViewController()));
    navigation->popViewController(false);
    window->layoutIfNeeded();

    // Cancel has to undo all of search mode at once: text, cancel button, keyboard and the
    // five-section table.
    ASSERT_TRUE(harness.tap(picker->searchBar()->cancelButton()));
    EXPECT_FALSE(picker->isSearch());
    EXPECT_EQ(picker->searchBar()->text(), "");
    EXPECT_FALSE(picker->searchBar()->showsCancelButton());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(picker->tableView()->numberOfSections(), 5);
}

TEST_F(ProjectPickerTest, RefreshReplacesTheNearbyProjectsButKeepsTheFirstNearbyId)
{
    auto picker
        = showPicker(false, false, reply("<isLocation>N</isLocation>" + city("北京", project("21", "望京花园"))));
    EXPECT_EQ(picker->tableView()->numberOfRowsInSection(0), 0) << "not located: no nearby block";
    // With isLocation N no nearby project is read, and nearlyProjectId reads 0.
    EXPECT_EQ(picker->nearlyProjectId(), "0");

    // Located now; the block is back, but it has no refresh button on screen until then, so reload by hand.
    server.script(kSortPath,
        xmlReply(reply("<isLocation>Y</isLocation>" + nearby("1234", "7", "阳光花园") + nearby("850.7", "8", "西湖印象")
            + city("北京", project("21", "望京花园")))));
    // getLocationData sends the second kSortPath request. This time the reply is located, and its
    // first nearby project sets nearlyProjectId to 7.
    picker->getLocationData();
    waitForLoad(*picker, 2);
    EXPECT_EQ(picker->nearlyProjectId(), "7");

    // The third reply brings a single different nearby project, 9.
    server.script(kSortPath,
        xmlReply(reply(
            "<isLocation>Y</isLocation>" + nearby("5120", "9", "钱江新城") + city("北京", project("21", "望京花园")))));
    auto block = std::dynamic_pointer_cast<QCPCityGroupCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(block);
    // The answer waits until the overlay has been looked at.
    auto held = std::make_shared<testsupport::HeldPath>(kSortPath);
    // The observer hands each request to the HeldPath, which holds the kSortPath answer until open
    // is called, so the HUD can be seen while the third load is pending.
    server.setRequestObserver([held](const operatorstub::RecordedRequest& request) { held->onRequest(request); });
    ASSERT_TRUE(harness.tap(block->refreshBtn()));
    EXPECT_TRUE(harness.runUntil([&] { return server.requestsTo(kSortPath).size() >= 3; }, 5s));
    EXPECT_TRUE(picker->HUD().isShowing());
    held->open();
    waitForLoad(*picker, 3);
    // The block cell is fetched again after the reload, and it now shows only 钱江新城 at 5.1km.
    block = std::dynamic_pointer_cast<QCPCityGroupCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_EQ(block->arrayCityButtons().size(), 1u);
    EXPECT_EQ(block->arrayCityButtons()[0]->currentTitle(), "钱江新城");
    EXPECT_EQ(block->arrayCityLabels()[0]->text(), "距离5.1km");
    EXPECT_EQ(picker->nearlyProjectId(), "7") << "the first nearby project ever received";
}

// Offline, a refresh must not make the loaded projects look like there are none.
TEST_F(ProjectPickerTest, ARefreshThatCannotReachTheServerKeepsTheListAndAsksForTheNetwork)
{
    struct Case {
        const char* name;
        std::function<void()> breakTheRoad;
        // Offline the picker asks for the network; a service that answered wrongly is said to have.
        const char* toast;
    };
    // Three of the failures reach the server or get a reply and toast kServiceFailureText. Only
    // stopping the server toasts the network prompt.
    const Case cases[] = {
        { "server answers with an error", [&] { server.script(kSortPath, { .status = 500, .body = "down" }); },
            kServiceFailureText },
        // A reply that is no XML document says nothing of the projects, as one that never came.
        { "a reply declaring a document type",
            [&] { server.script(kSortPath, { .body = "<!DOCTYPE root [<!ENTITY none \"\">]><root>&none;</root>" }); },
            kServiceFailureText },
        { "a reply that is not XML", [&] { server.script(kSortPath, { .body = "维护中" }); }, kServiceFailureText },
        { "server gone", [&] { server.stop(); }, "请开启网络设置" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The toast left by the previous pass is removed, so toastText reads this pass's message.
        AppToast::shareInstance()->removeFromSuperview();
        auto picker = showPicker(false, false);
        ASSERT_EQ(picker->cityDatas().size(), 4u);
        // The road breaks only after the first load, so only the refresh fails.
        c.breakTheRoad();

        auto block = std::dynamic_pointer_cast<QCPCityGroupCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_TRUE(block);
        ASSERT_TRUE(harness.tap(block->refreshBtn()));
        // The HUD going away marks the end of the failed refresh. The drain and the layout then
        // let the table redraw before its rows are read.
        ASSERT_TRUE(harness.runUntil([&] { return !picker->HUD().isShowing(); }));
        foundation::RunLoop::main().drain();
        window->layoutIfNeeded();

        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(picker->cityDatas().size(), 4u);
        EXPECT_EQ(idsOf(picker->commonCityData()), (std::vector<std::string> { "7", "8" }));
        EXPECT_EQ(picker->tableView()->sectionIndexTitles(), (std::vector<std::string> { "B", "H", "S" }));
        for (auto* text : { "阳光花园", "距离1.2km", "望京花园" })
            EXPECT_TRUE(rowShowing(text, *picker)) << text;
        EXPECT_FALSE(rowShowing("当前城市没有找到项目", *picker));
        // A row tap still reaches the recorder, which is cleared afterwards so that the next pass
        // counts only its own choice.
        ASSERT_TRUE(harness.tap(rowShowing("望京花园", *picker))) << "the kept list can still be chosen";
        EXPECT_EQ(recorder->choices.size(), 1u);
        recorder->choices.clear();
    }
}

}

namespace {

// A first load that fails has found out nothing: the nearby block says what went wrong, not that the city has
// no projects; a later load that comes through shows what it brings.
TEST_F(ProjectPickerTest, AFirstLoadThatFailsShowsTheFailureTextUntilALoadComesThrough)
{
    // Scripted before the picker is made, so its very first load fails and nothing has been
    // parsed.
    server.script(kSortPath, { .status = 500, .body = "down" });
    auto picker = std::make_shared<QCPChooseCityController>();
    // Shown without showPicker, so no recorder is attached and the failing script stays in place.
    show(picker, false);
    waitForLoad(*picker, 1);
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(rowShowing(kServiceFailureText, *picker));
    EXPECT_FALSE(rowShowing("当前城市没有找到项目", *picker));

    // A load that comes through shows its projects in place of the failure text.
    server.script(kSortPath, xmlReply(kEstates));
    // After the failure the block still offers its refresh button. Tapping it makes the second
    // load, which is now answered with kEstates.
    auto block = std::dynamic_pointer_cast<QCPCityGroupCell>(picker->tableView()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(block);
    ASSERT_TRUE(harness.tap(block->refreshBtn()));
    waitForLoad(*picker, 2);
    EXPECT_EQ(picker->cityDatas().size(), 4u);
    EXPECT_TRUE(rowShowing("阳光花园", *picker));
    EXPECT_FALSE(rowShowing(kServiceFailureText, *picker));
}

}
