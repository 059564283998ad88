/*
 * Drives the house browsing pages end to end in a signed-in app. Each test launches the app,
 * pushes a page made by Screens onto the home tab's navigation stack, and taps through filter
 * drop-downs and pages. It then checks what the page shows and the parameters of the last request
 * the stub server recorded. The fixture's helpers share that stack: homeStack finds it from the
 * shell's selected tab, top casts its top page, open makes and pushes a page, and choose picks one
 * filter option. Every action is followed by settle, so requests and layout finish before anything
 * is checked.
 */
#include "account/pickers/SelectNeighborhoodViewController.h"
#include "app/RequestFailure.h"
#include "app/Screens.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseAgencyViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesTradeViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/TextField.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <tuple>

namespace {

using namespace journeytest;

// Request paths of the two list services; lastList reads the most recent request recorded for
// either path to check which filter parameters were sent.
constexpr const char* kHouseListPath = "kvtapp/rest/houseInfo/houseList";
constexpr const char* kProjectListPath = "kvtapp/rest/projectInfo/projectShowList";

// The house pages have no opener in the app: the journeys open them through their makers on the home tab.
class HouseBrowsingJourney : public SignedInJourney {
protected:
    // Null when the shell is missing or the selected tab is not a navigation controller; callers
    // that dereference it assume launch has already run.
    std::shared_ptr<ui::NavigationController> homeStack()
    {
        auto tabs = shell();
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }

    // Null both when the stack is missing and when the top page is of another type, so ASSERT_TRUE
    // on the result checks which page is showing.
    template<class Page> std::shared_ptr<Page> top()
    {
        auto stack = homeStack();
        return stack ? std::dynamic_pointer_cast<Page>(stack->topViewController()) : nullptr;
    }

    // launch and settle run before Screens::make so the shell and home stack exist; the page is
    // pushed without animation and settled again so its first load has been answered. An ASSERT
    // failure here returns only from this helper, not from the calling test.
    void open(const Screens::Maker& maker, const std::string& name)
    {
        launch();
        settle();
        auto page = Screens::make(maker, name);
        ASSERT_TRUE(page);
        homeStack()->pushViewController(page, false);
        settle();
    }

    // Dereferences without a check: call only after the page has sent at least one request to that
    // path.
    operatorstub::RecordedRequest lastList(const char* path) const { return *server.lastRequestTo(path); }

    // Opens the filter column whose button carries the tag title, then looks for the option's text
    // only inside the drop-down's table, so a same-named label elsewhere on screen is not tapped.
    void choose(CommonFilterDropDown& dropDown, int title, const std::string& option)
    {
        ASSERT_TRUE(harness.tap(dropDown.filterView()->buttonWithTag(title)));
        settle();
        ASSERT_TRUE(harness.tapText(option, { .root = dropDown.filterTable().get() }));
        settle();
    }
};

TEST_F(HouseBrowsingJourney, RentListFiltersEstateAndDetail)
{
    open(Screens::shared().houseAgency, "houseAgency");
    ASSERT_TRUE(top<HousesServicesHouseAgencyViewController>());
    harness.snapshot("journey-house-menu");
    ASSERT_TRUE(harness.tapText("租房"));
    settle();
    auto list = top<HousesServicesTradeViewController>();
    ASSERT_TRUE(list);
    // Three rows unfiltered; after "1000-2000" one is left and the request carries minPrice 1000
    // and maxPrice 2000.
    EXPECT_EQ(list->buyListArray().size(), 3u);

    choose(*list->dropDown(), 2, "1000-2000");
    auto request = lastList(kHouseListPath);
    EXPECT_EQ(request.param("minPrice"), "1000");
    EXPECT_EQ(request.param("maxPrice"), "2000");
    EXPECT_EQ(list->buyListArray().size(), 1u);

    // The price bands are by the month: a short rent of ¥150 a day (about ¥4,500 a month) is no rent under 1000.
    auto listed = [&] {
        // Record ids of the shown rows, sorted so the comparison does not depend on list order; a
        // row with no id counts as an empty string.
        std::vector<std::string> ids;
        for (auto& row : list->buyListArray())
            ids.push_back(row.recordId.value_or(""));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    choose(*list->dropDown(), 2, "0-1000");
    EXPECT_EQ(listed(), std::vector<std::string> {});
    choose(*list->dropDown(), 2, "3000以上");
    EXPECT_EQ(listed(), (std::vector<std::string> { "H002", "H003" }));

    choose(*list->dropDown(), 3, "两室一厅");
    EXPECT_EQ(lastList(kHouseListPath).param("roomTypeId"), "RT2");
    choose(*list->dropDown(), 3, "显示全部");
    // Choosing "显示全部" drops roomTypeId from the request altogether rather than sending it empty.
    EXPECT_FALSE(lastList(kHouseListPath).param("roomTypeId"));
    choose(*list->dropDown(), 2, "显示全部");
    harness.snapshot("journey-house-rent-list");

    // Another estate for this list only.
    ASSERT_TRUE(harness.tap(list->dropDown()->filterView()->buttonWithTag(1)));
    settle();
    // Tapping the column tagged 1 pushes the estate picker on top of the list.
    auto picker = top<SelectNeighborhoodViewController>();
    ASSERT_TRUE(picker);
    // The picker's search is run directly before the estate name is tapped.
    picker->searchBtnClickHandler();
    settle();
    ASSERT_TRUE(harness.tapText("西湖印象"));
    settle();
    // After the pick, the picker is gone and the same list instance is on top again; the request
    // carries projectId 8 while the stored default stays 7, so the choice applies to this list
    // only.
    EXPECT_EQ(top<HousesServicesTradeViewController>(), list);
    EXPECT_EQ(lastList(kHouseListPath).param("projectId"), "8");
    EXPECT_EQ(defaults().string("projectId"), "7") << "the resident's estate stays";
    EXPECT_EQ(list->buyListArray().size(), 1u);

    // The row is tapped by its estate name, looked up only inside the list's table.
    ASSERT_TRUE(harness.tapText("西湖印象", { .root = list->buyListTable().get() }));
    settle();
    auto detail = top<HousesServicesHouseDescViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->price()->text(), "￥1500元/月");
    EXPECT_TRUE(harness.findByText("76㎡"));
    EXPECT_EQ(detail->pictureAddresses().size(), 1u);
    harness.snapshot("journey-house-detail");

    // The badge names the listing's kind from its code.
    for (auto [recordId, badge, price] : { std::tuple { "H001", "租房", "￥1800元/月" },
             std::tuple { "H002", "短租", "￥150元/天" }, std::tuple { "H004", "出售", "￥260万" } }) {
        // Each detail page is fresh, given only a record id, and pushed on top of the previous one
        // without popping it.
        auto page = std::make_shared<HousesServicesHouseDescViewController>();
        page->setRecordId(recordId);
        homeStack()->pushViewController(page, false);
        settle();
        EXPECT_EQ(page->state()->text(), badge) << recordId;
        EXPECT_EQ(page->price()->text(), price) << recordId;
    }
}

// Here the tags differ from the rent list: 2 is the sales status column and 1 the price column.
// "25k-30k" is sent as minPrice 25000 and maxPrice 30000 and leaves one building.
TEST_F(HouseBrowsingJourney, NewBuildingsWithFiltersAndDetail)
{
    open(Screens::shared().buildingShow, "buildingShow");
    auto show = top<BuildingsServicesBuildingShowViewController>();
    ASSERT_TRUE(show);
    EXPECT_EQ(show->buildingShowListArray().size(), 3u);
    choose(*show->dropDown(), 2, "在售");
    EXPECT_EQ(lastList(kProjectListPath).param("salesStatus"), "SS1");
    choose(*show->dropDown(), 1, "25k-30k");
    auto request = lastList(kProjectListPath);
    EXPECT_EQ(request.param("minPrice"), "25000");
    EXPECT_EQ(request.param("maxPrice"), "30000");
    ASSERT_EQ(show->buildingShowListArray().size(), 1u);
    harness.snapshot("journey-building-show");
    ASSERT_TRUE(harness.tapText("湖光新城"));
    settle();
    auto info = top<BuildingsServicesBuildingInfoViewController>();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->price()->text(), "均价28000元/㎡");
    EXPECT_EQ(info->apartments().size(), 2u);
    harness.snapshot("journey-building-info");
}

// The options of a filter that did not come are not a filter without options: its list says the failure, with a
// way to ask again, and shows the options once the operator answers.
TEST_F(HouseBrowsingJourney, FilterOptionsThatDidNotComeAreSaidAndAskedAgain)
{
    // One entry per list page: the selector path to break, the column tag to open, the option to
    // pick once options load, and the list parameter and value that choice must send.
    struct Page {
        const char* name;
        const char* path;
        int title;
        const char* option;
        const char* listPath;
        const char* parameter;
        const char* chosen;
    };
    // A canned reply the selector path returns for one whole iteration.
    struct Outage {
        const char* name;
        operatorstub::Reply reply;
    };
    const Page pages[] = {
        { "楼盘展示", "kvtapp/rest/projectInfo/projectSelector", 2, "在售", kProjectListPath, "salesStatus", "SS1" },
        { "房屋租售", "kvtapp/rest/houseInfo/houseSelector", 3, "两室一厅", kHouseListPath, "roomTypeId", "RT2" },
    };
    // Three failures: an error status, a body that is not XML, and an XML document with no
    // options.
    const Outage outages[] = {
        { "a 500", { 500, "text/plain", "Internal Server Error" } },
        { "no document", { 200, "text/xml", "维护中" } },
        { "a document without options", { 200, "text/xml", "<selector></selector>" } },
    };
    launch();
    settle();
    // Six combinations, each starting from the home tab's root; popToRootViewController at the end
    // of the loop restores it.
    for (auto& page : pages) {
        for (auto& outage : outages) {
            SCOPED_TRACE(std::string(page.name) + ", " + outage.name);
            auto reply = outage.reply;
            // The reply is copied into the handler so it does not depend on the loop variable.
            server.handle(page.path, [reply](const operatorstub::RecordedRequest&) { return reply; });
            std::shared_ptr<CommonFilterDropDown> dropDown;
            // Tag 2 marks the new-buildings entry of pages; the house entry, tag 3, is reached
            // through the agency menu's "租房" item.
            if (page.title == 2) {
                homeStack()->pushViewController(Screens::make(Screens::shared().buildingShow, "buildingShow"), false);
                settle();
                auto show = top<BuildingsServicesBuildingShowViewController>();
                ASSERT_TRUE(show);
                dropDown = show->dropDown();
            } else {
                homeStack()->pushViewController(Screens::make(Screens::shared().houseAgency, "houseAgency"), false);
                settle();
                ASSERT_TRUE(harness.tapText("租房"));
                settle();
                auto trade = top<HousesServicesTradeViewController>();
                ASSERT_TRUE(trade);
                dropDown = trade->dropDown();
            }
            // The selector is requested as the page opens, so the broken reply has already been
            // served before the drop-down is opened.
            ASSERT_TRUE(server.lastRequestTo(page.path));
            ASSERT_TRUE(harness.tap(dropDown->filterView()->buttonWithTag(page.title)));
            settle();
            auto table = dropDown->filterTable();
            ASSERT_TRUE(table->showsLoadFailure()) << "the list says the failure";
            auto failure = table->loadFailureView();
            ASSERT_TRUE(failure);
            EXPECT_FALSE(failure->isHidden());
            EXPECT_EQ(failure->text(), kServiceFailureText);
            // A list that loaded with no options would still show "显示全部"; its absence shows the
            // failure view stands in place of the list.
            EXPECT_FALSE(harness.findByText("显示全部", { .root = table.get() })) << "not a list of no options";
            // One snapshot per page, taken only for the 500 case.
            if (std::string(outage.name) == "a 500")
                harness.snapshot(std::string("journey-filter-options-failed-") + (page.title == 2 ? "show" : "trade"));

            // Reinstalls the stub services on the server, replacing the broken handler, so the
            // retry receives real options.
            services.install(server);
            ASSERT_TRUE(harness.tap(failure->retryButton()));
            settle();
            EXPECT_FALSE(table->showsLoadFailure());
            ASSERT_TRUE(harness.tapText(page.option, { .root = table.get() }));
            settle();
            // The option picked after the retry must reach the list request as its parameter.
            EXPECT_EQ(lastList(page.listPath).param(page.parameter), page.chosen);
            homeStack()->popToRootViewController(false);
            settle();
        }
    }
}
}
