/*
 * Tests the two-step region picker. `open` pushes it and waits for the level-0 request to the
 * city-list path. A province tap sends a level-1 request carrying that province's `parentId`, and
 * a city tap hands both models to the callback and pops the picker. The helpers replace the stub
 * server's handler for that path so that only level-1 requests are delayed or fail, which keeps
 * the province list intact. The cases cover a late city reply with taps during the wait, failed,
 * empty and non-XML city replies, back from the city step, and a failed province list.
 */
#include "account/profile/PersonalCenterAreaSelectViewController.h"
#include "account/profile/PersonalCenterCustomerClassTableViewCell.h"
#include "platform/ui/TableView.h"
#include "tests/account/profile/ProfileEditTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace profiletest;

namespace {

// Flat copy of what the callback received; a missing id or name becomes an empty string so cases
// can compare it directly.
struct Choice {
    std::string provinceId, provinceName, cityId, cityName;
};

// The region picker pushed over a plain page, with an opener that keeps what the callback hands back.
class AreaSelectTest : public ProfileFixture {
protected:
    void open()
    {
        picker = std::make_shared<PersonalCenterAreaSelectViewController>();
        // Both levels arrive as `DistinctModel`, so the province's id and name are read through
        // `cityId`/`cityName` too.
        picker->setDistinctData([this](DistinctModel province, DistinctModel city) {
            choices.push_back({ province.cityId().value_or(""), province.cityName().value_or(""),
                city.cityId().value_or(""), city.cityName().value_or("") });
        });
        push(picker);
        // An ASSERT in a void helper only returns from the helper, so the calling test keeps
        // running after this fails.
        ASSERT_TRUE(waitForRequests(kCityListPath, 1));
    }

    std::vector<std::string> rows()
    {
        // Lays the window out first so the rows reflect the picker's latest data.
        window->layoutIfNeeded();
        return shownRows(*picker->tableView());
    }

    // A tap on the row as the resident makes it, or, while the overlay covers the list, as the table
    // reports it.
    void tapRow(const std::string& name)
    {
        // Finds the row by name in the picker's own data and calls the table delegate directly,
        // bypassing hit-testing. A name that is not there records a failure without stopping the
        // test.
        auto& data = picker->data();
        for (size_t row = 0; row < data.size(); ++row) {
            if (data[row]->cityName() == name) {
                picker->didSelectRowAtIndexPath(*picker->tableView(), ui::IndexPath::forRow(static_cast<int>(row), 0));
                return;
            }
        }
        ADD_FAILURE() << name << " is not on the list";
    }

    // The city list answered only after a pause, so that the province list stays on screen meanwhile.
    void slowCities(std::chrono::milliseconds delay)
    {
        // Level-0 requests still get the regular answer at once; only a level-1 reply carries the
        // delay.
        server.handle(kCityListPath, [this, delay](const operatorstub::RecordedRequest& request) {
            auto reply = regions().cityList(request);
            if (request.param("level") == "1")
                reply.delay = delay;
            return reply;
        });
    }

    void failCities()
    {
        // Only the level-1 request gets the 500, so the province list still loads.
        server.handle(kCityListPath, [this](const operatorstub::RecordedRequest& request) {
            if (request.param("level") == "1")
                return operatorstub::Reply { 500, "text/plain", "down" };
            return regions().cityList(request);
        });
    }

    std::shared_ptr<PersonalCenterAreaSelectViewController> picker;
    std::vector<Choice> choices;
};

TEST_F(AreaSelectTest, ProvinceThenCityHandsBackBothAndPops)
{
    open();
    auto first = server.requestsTo(kCityListPath).at(0);
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.params, (operatorstub::Fields { { "level", "0" } }));
    EXPECT_EQ(picker->title(), "选择省份");
    EXPECT_EQ(picker->selType(), 0);
    EXPECT_EQ(rows(), (std::vector<std::string> { "浙江省", "广东省" }));
    harness.snapshot("area-select-provinces");

    ASSERT_TRUE(harness.tapText("浙江省"));
    EXPECT_EQ(picker->selType(), 1) << "the step moves on at the tap";
    ASSERT_TRUE(waitForRequests(kCityListPath, 2));
    auto second = server.requestsTo(kCityListPath).at(1);
    // The province tapped sends its own id as `parentId`; the same value is handed back later as
    // `provinceId`.
    EXPECT_EQ(second.params, (operatorstub::Fields { { "level", "1" }, { "parentId", "330000" } }));
    EXPECT_EQ(picker->title(), "选择市");
    EXPECT_EQ(rows(), (std::vector<std::string> { "杭州市", "宁波市" }));
    harness.snapshot("area-select-cities");
    EXPECT_TRUE(choices.empty());

    ASSERT_TRUE(harness.tapText("宁波市"));
    settle();
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].provinceId, "330000");
    EXPECT_EQ(choices[0].provinceName, "浙江省");
    EXPECT_EQ(choices[0].cityId, "330200");
    EXPECT_EQ(choices[0].cityName, "宁波市");
    EXPECT_NE(top(), picker) << "the picker pops after the choice";
    // Still two requests: choosing a city asks the server for nothing.
    EXPECT_EQ(server.requestsTo(kCityListPath).size(), 2u);
}

TEST_F(AreaSelectTest, ProvinceRowsTappedBeforeTheCitiesArriveAreNotCities)
{
    slowCities(600ms);
    open();
    tapRow("浙江省");
    // Waits until the level-1 request has reached the server, then drains the main run loop so the
    // picker has handled everything queued, while the 600 ms delay keeps the reply out.
    ASSERT_TRUE(harness.runUntil([&] { return server.requestsTo(kCityListPath).size() == 2; }, 5s));
    foundation::RunLoop::main().drain();
    ASSERT_EQ(picker->step(), PersonalCenterAreaSelectViewController::Step::AwaitingCities);
    EXPECT_EQ(picker->title(), "选择省份") << "the provinces are still on screen";

    // These taps land in the `AwaitingCities` step and must neither hand anything back nor send a
    // request.
    tapRow("广东省");
    tapRow("浙江省");
    EXPECT_TRUE(choices.empty()) << "a province is never handed back as the city";
    EXPECT_EQ(top(), picker);

    // The city title is expected right after this wait, so the delayed reply must have been
    // handled by then.
    ASSERT_TRUE(waitForRequests(kCityListPath, 2));
    EXPECT_EQ(server.requestsTo(kCityListPath).size(), 2u) << "the taps asked for nothing more";
    EXPECT_EQ(picker->title(), "选择市");
    tapRow("杭州市");
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].provinceId, "330000") << "the province whose cities were asked for";
    EXPECT_EQ(choices[0].cityId, "330100");
}

TEST_F(AreaSelectTest, AFailedCityListReturnsToTheProvinceStep)
{
    failCities();
    open();
    tapRow("浙江省");
    ASSERT_TRUE(waitForRequests(kCityListPath, 2));
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_EQ(picker->selType(), 0);
    EXPECT_EQ(picker->title(), "选择省份");
    EXPECT_EQ(rows(), (std::vector<std::string> { "浙江省", "广东省" })) << "the list on screen stays";

    // The next tap chooses a province again and asks for its cities; nothing goes back as a city.
    server.handle(
        kCityListPath, [this](const operatorstub::RecordedRequest& request) { return regions().cityList(request); });
    ASSERT_TRUE(harness.tapText("广东省"));
    EXPECT_TRUE(choices.empty());
    ASSERT_TRUE(waitForRequests(kCityListPath, 3));
    // The third request asks for the cities of the newly tapped province.
    EXPECT_EQ(server.requestsTo(kCityListPath).at(2).param("parentId"), "440000");
    ASSERT_TRUE(harness.tapText("深圳市"));
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].provinceName, "广东省");
    EXPECT_EQ(choices[0].cityName, "深圳市");
}

TEST_F(AreaSelectTest, BackFromTheCityListCallsNothing)
{
    open();
    ASSERT_TRUE(harness.tapText("浙江省"));
    ASSERT_TRUE(waitForRequests(kCityListPath, 2));
    picker->navBarLeftItemBackBtnClick();
    settle();
    EXPECT_NE(top(), picker) << "back leaves the whole picker";
    EXPECT_TRUE(choices.empty());
}

TEST_F(AreaSelectTest, EmptyAndFailedListsLeaveOnlyTheWayBack)
{
    struct Case {
        const char* name;
        operatorstub::Reply cities;
        const char* toast;
        const char* title;
    };
    // An empty list is a successful load: the city title with no rows and no toast. The other two
    // cases fall back to the province title with the failure toast.
    const std::vector<Case> cases {
        { "no cities", { 200, "text/xml;charset=UTF-8", "<?xml version=\"1.0\"?><list></list>" }, "", "选择市" },
        // A reply that is no XML document is no list at all: the load failed.
        { "not XML", { 200, "text/plain", "oops" }, kServiceFailureText, "选择省份" },
        { "server error", { 503, "text/plain", "down" }, kServiceFailureText, "选择省份" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is captured by value, so the handler does not depend on the loop variable.
        server.handle(kCityListPath, [this, reply = c.cities](const operatorstub::RecordedRequest& request) {
            return request.param("level") == "1" ? reply : regions().cityList(request);
        });
        // Clears the toast and the recorded choices from the previous iteration.
        hideToast();
        choices.clear();
        open();
        // Requests accumulate across iterations, so the count is taken after `open` and the wait
        // is for one more.
        size_t sent = server.requestsTo(kCityListPath).size();
        tapRow("广东省");
        ASSERT_TRUE(waitForRequests(kCityListPath, sent + 1));
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(picker->title(), c.title);
        if (std::string(c.title) == "选择市") {
            EXPECT_TRUE(rows().empty());
        }
        EXPECT_TRUE(choices.empty());
        // Returns to the root so the next iteration pushes a fresh picker.
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(AreaSelectTest, AFailedProvinceListShowsTheToastAndNoRows)
{
    // Every level fails here, including the province list itself.
    server.handle(kCityListPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 500, "text/plain", "down" };
    });
    open();
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(picker->selType(), 0);
}

}
