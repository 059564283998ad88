#include "app/Screens.h"
#include "neighbourhood/houses/publish/HousesDescriptionViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/publish/HousesServicesSentInfoViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseAgencyViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "neighbourhood/houses/viewingtimes/HouseLookTimeDateViewController.h"
#include "neighbourhood/houses/viewingtimes/HousesLookTimeViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "server/HouseService.h"
#include "server/SuggestionService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/SignedInJourney.h"

#include <functional>
#include <map>

namespace {

using namespace journeytest;
using Form = HousesServicesBuildingInfoViewController;
using List = HousesServicesSentInfoViewController;

constexpr const char* kUploadPath = "kvtapp/rest/houseInfo/uploadHouseInfo";

// The agency menu has no opener in the app: the journeys open it through its maker on the home tab.
class HousePublishJourney : public SignedInJourney {
protected:
    // The hour sheets hold more buttons than the screen: a button is pressed wherever it sits.
    bool pressSheetButton(const std::string& title)
    {
        auto sheets = harness.findAll<ui::ActionSheet>();
        if (sheets.empty())
            return false;
        auto& sheet = sheets.back();
        for (int index = 0; index < sheet->numberOfButtons(); ++index) {
            if (sheet->buttonTitleAtIndex(index) == title) {
                sheet->buttonAtIndex(index)->sendActions(ui::ControlEvent::TouchUpInside);
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<ui::NavigationController> homeStack()
    {
        auto tabs = shell();
        return tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()) : nullptr;
    }

    template<class Page> std::shared_ptr<Page> top()
    {
        auto stack = homeStack();
        return stack ? std::dynamic_pointer_cast<Page>(stack->topViewController()) : nullptr;
    }

    // The menu, then "发布房源": the resident's listings.
    std::shared_ptr<List> openMyListings()
    {
        launch();
        settle();
        auto menu = Screens::make(Screens::shared().houseAgency, "houseAgency");
        if (!menu)
            return nullptr;
        homeStack()->pushViewController(menu, false);
        settle();
        EXPECT_TRUE(harness.tapText("发布房源"));
        settle();
        return top<List>();
    }

    std::shared_ptr<Form> newListing(List& list)
    {
        list.navBarRightItemClick();
        settle();
        return top<Form>();
    }

    void typeInto(Form& form, int section, int row, const std::string& text, bool leave = true)
    {
        form.table()->scrollToRowAtIndexPath({ section, row }, ui::TableViewScrollPosition::Middle, false);
        app->window()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
            form.table()->cellForRowAtIndexPath({ section, row }));
        ASSERT_TRUE(cell) << section << "/" << row;
        // The form's overlay takes touches for a moment after each request: the field is focused directly.
        ASSERT_TRUE(cell->inPutText()->becomeFirstResponder());
        ASSERT_TRUE(harness.type(text));
        if (leave) {
            ASSERT_TRUE(harness.pressReturn());
        }
    }

    // Who is to be called about the listing: the contact and the phone, which every listing names.
    void typeContact(Form& form)
    {
        typeInto(form, 1, 0, "李雷");
        typeInto(form, 1, 1, "13800138000");
    }

    void chooseOption(Form& form, int row, const std::string& option)
    {
        form.selectRow(0, row);
        ASSERT_TRUE(harness.pressAlertButton(option)) << option;
        settle();
    }

    std::map<std::string, std::string> sent() const
    {
        std::map<std::string, std::string> pairs;
        if (auto request = server.lastRequestTo(kUploadPath)) {
            for (auto& [key, value] : request->params)
                pairs[key] = value;
        }
        return pairs;
    }

    // The resident opens a listing of the list in the form, adds a 0 to its price and saves: back on the list.
    void addAZeroToThePriceOf(const std::shared_ptr<List>& list, int row)
    {
        list->selectRow(row);
        settle();
        auto edit = top<Form>();
        ASSERT_TRUE(edit);
        typeInto(*edit, 0, 1, "0");
        edit->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        ASSERT_EQ(top<List>(), list);
    }

    operatorstub::HouseService& houses() { return services.module<operatorstub::HouseService>(); }
};

TEST_F(HousePublishJourney, PublishASaleEditItAndDeleteIt)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    form->sellBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();

    for (auto [row, text] : std::vector<std::pair<int, std::string>> { { 0, "阳光花园两居室急售" }, { 1, "280" },
             { 2, "89" }, { 3, "18" }, { 4, "6" }, { 5, "3" }, { 6, "602" } })
        typeInto(*form, 0, row, text);
    chooseOption(*form, 7, "两室一厅");
    chooseOption(*form, 8, "南北");
    chooseOption(*form, 9, "高层");
    chooseOption(*form, 10, "商品房");
    chooseOption(*form, 11, "满五年");
    typeInto(*form, 1, 0, "李雷");
    typeInto(*form, 1, 1, "13800138000");
    form->address()->setText("文一路100号");

    // Descriptions.
    form->selectRow(0, 12);
    settle();
    auto descriptions = top<HousesDescriptionViewController>();
    ASSERT_TRUE(descriptions);
    for (auto [row, text] : std::vector<std::pair<int, std::string>> { { 0, "1995年" }, { 2, "南北通透" } }) {
        auto cell = std::dynamic_pointer_cast<HousesDescriptionTableViewCell>(
            descriptions->table()->cellForRowAtIndexPath({ 0, row }));
        ASSERT_TRUE(cell);
        ASSERT_TRUE(cell->detail()->becomeFirstResponder());
        ASSERT_TRUE(harness.type(text));
    }
    harness.snapshot("journey-house-descriptions");
    ASSERT_TRUE(harness.tap(descriptions->okButton()));
    settle();
    ASSERT_EQ(top<Form>(), form);

    // Viewing times: Monday and Wednesday, 9 to 18.
    form->selectRow(1, 2);
    settle();
    auto lookTime = top<HousesLookTimeViewController>();
    ASSERT_TRUE(lookTime);
    lookTime->clickDateSelect();
    settle();
    ASSERT_TRUE(top<HouseLookTimeDateViewController>());
    ASSERT_TRUE(harness.tapText("星期一"));
    ASSERT_TRUE(harness.tapText("星期三"));
    top<HouseLookTimeDateViewController>()->navBarRightItemClick();
    settle();
    lookTime->clickStartTimeSel();
    ASSERT_TRUE(pressSheetButton(" 9:00"));
    // A time that ends before, or as, it starts is refused and the page stays.
    for (auto* end : { " 8:00", " 9:00" }) {
        lookTime->clickEndTimeSel();
        ASSERT_TRUE(pressSheetButton(end));
        lookTime->clickOk();
        settle();
        EXPECT_EQ(toastText(), "结束时间须晚于开始时间") << end;
        EXPECT_EQ(top<HousesLookTimeViewController>(), lookTime) << end;
        EXPECT_EQ(form->sec2Data()[2], "") << end;
    }
    lookTime->clickEndTimeSel();
    ASSERT_TRUE(pressSheetButton("18:00"));
    harness.snapshot("journey-house-look-time");
    lookTime->clickOk();
    settle();
    ASSERT_EQ(top<Form>(), form);
    EXPECT_EQ(form->sec2Data()[2], "星期一 三   9:00-18:00");

    // Three photos, each registered under the listing as it is picked.
    for (int width : { 40, 50, 60 }) {
        form->clickCamera();
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        settle();
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(form->presentedViewController());
        ASSERT_TRUE(picker);
        picker->pick(phototest::quarteredPhoto(width, 30));
        settle(std::chrono::seconds(10));
    }
    EXPECT_EQ(form->picCount(), 3);
    EXPECT_EQ(services.module<operatorstub::SuggestionService>().filesOf(form->uuidStr()).size(), 3u);
    harness.snapshot("journey-house-form");

    auto uuid = form->uuidStr();
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(top<List>(), list);
    auto request = sent();
    for (auto [key, expected] : std::vector<std::pair<std::string, std::string>> { { "recordType", "2" },
             { "priceType", "2" }, { "price", "280" }, { "totalFloors", "18" }, { "floor", "6" }, { "roomType", "RT2" },
             { "orientation", "OR1" }, { "houseType", "HT1" }, { "property", "PR1" }, { "propertyInhande", "PI1" },
             { "bulidingYears", "1995年" }, { "houseDesc", "" }, { "houseLighting", "南北通透" },
             { "lookTime", "星期一 三   9:00-18:00" }, { "linkMan", "李雷" }, { "linkPhone", "13800138000" },
             { "projectId", "7" }, { "projectAddress", "文一路100号" }, { "orderId", uuid }, { "recordId", "" },
             { "releaseUserId", "1001" } })
        EXPECT_EQ(request[key], expected) << key;

    // Listed under 出售 after a refresh.
    list->sellBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    list->refresh();
    settle();
    ASSERT_EQ(list->curListArray().size(), 1u);
    EXPECT_EQ(list->curListArray()[0].state, "0");
    // The listing shows the photos registered for it: its row the first, its detail and its form all three.
    auto photos = services.module<operatorstub::SuggestionService>().filesOf(uuid);
    ASSERT_EQ(photos.size(), 3u);
    auto files = server.baseURL() + "files/";
    EXPECT_EQ(list->curListArray()[0].picPath, files + photos[0] + ".jpg");
    harness.snapshot("journey-house-my-sales");
    auto detail = std::make_shared<HousesServicesHouseDescViewController>();
    detail->setRecordId(list->curListArray()[0].recordId.value_or(""));
    homeStack()->pushViewController(detail, false);
    settle();
    EXPECT_EQ(detail->pictureAddresses(),
        (std::vector<std::string> {
            files + photos[0] + ".jpg", files + photos[1] + ".jpg", files + photos[2] + ".jpg" }));
    EXPECT_EQ(detail->state()->text(), "出售");
    harness.snapshot("journey-house-published-detail");
    homeStack()->popViewController(false);
    settle();

    // Edit: the form is filled; a new price keeps the kind and the texts.
    list->selectRow(0);
    settle();
    auto edit = top<Form>();
    ASSERT_TRUE(edit);
    ASSERT_NE(edit, form);
    EXPECT_EQ(edit->kind(), Form::Kind::Sell);
    EXPECT_EQ(edit->sec1Data()[0], "阳光花园两居室急售");
    EXPECT_EQ(edit->rowData(0, 10), (std::vector<std::string> { "产权", "0", "请选择产权", "商品房" }));
    EXPECT_EQ(edit->descDetail()[2], "南北通透");
    EXPECT_EQ(edit->uuidStr(), uuid);
    EXPECT_EQ(edit->picCount(), 3) << "the listing's photos fill the slots";
    harness.snapshot("journey-house-edit-photos");
    typeInto(*edit, 0, 1, "0");
    edit->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(top<List>(), list);
    auto recordId = list->curListArray()[0].recordId.value_or("");
    auto stored = houses().house(recordId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("price"), "2800");
    EXPECT_EQ(stored->at("recordType"), "2");
    EXPECT_EQ(stored->at("buildingYears"), "1995年");
    EXPECT_EQ(stored->at("property"), "PR1");
    EXPECT_EQ(stored->at("lookTime"), "星期一 三   9:00-18:00");

    // Delete.
    list->deleteRow(0);
    settle();
    EXPECT_TRUE(list->curListArray().empty());
    EXPECT_FALSE(houses().house(recordId));
}

TEST_F(HousePublishJourney, SubmittingWhileTypingSendsTheTypedValue)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    typeContact(*form);
    typeInto(*form, 0, 1, "1500");
    typeInto(*form, 0, 0, "临街一居室", false);
    auto cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
        form->table()->cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_TRUE(cell && cell->inPutText()->isFirstResponder());
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(sent()["title"], "临街一居室");
    EXPECT_EQ(sent()["recordType"], "0");
    EXPECT_EQ(top<List>(), list);
}

// A listing names what it is, its price and whom to call: without any of them the form says which is missing and
// sends nothing; a listing with no one to call would reach no buyer or tenant.
TEST_F(HousePublishJourney, AnIncompleteFormNamesWhatIsMissing)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    struct Step {
        std::function<void()> fill;
        const char* toast;
    };
    for (auto& [fill, toast] :
        std::vector<Step> { { [] {}, "请填写标题" }, { [&] { typeInto(*form, 0, 0, "临街一居室"); }, "请填写租金" },
            { [&] { form->sellBtn()->sendActions(ui::ControlEvent::TouchUpInside); }, "请填写售价" },
            { [&] {
                 form->clickLongRent();
                 typeInto(*form, 0, 1, "1500");
             },
                "请填写联系人" },
            { [&] { typeInto(*form, 1, 0, "李雷"); }, "请填写手机号" },
            { [&] { typeInto(*form, 1, 1, "13800138000"); }, nullptr } }) {
        fill();
        settle();
        AppToast::shareInstance()->removeFromSuperview();
        form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        if (!toast)
            break;
        EXPECT_EQ(toastText(), toast);
        EXPECT_TRUE(server.requestsTo(kUploadPath).empty()) << toast;
        EXPECT_EQ(top<Form>(), form) << "the form stays for the resident to complete";
        if (std::string(toast) == "请填写联系人")
            harness.snapshot("journey-house-form-missing-contact");
    }
    EXPECT_EQ(sent()["title"], "临街一居室");
    EXPECT_EQ(sent()["price"], "1500");
    EXPECT_EQ(sent()["linkMan"], "李雷");
    EXPECT_EQ(sent()["linkPhone"], "13800138000");
    EXPECT_EQ(top<List>(), list);
}

// A short let is priced by the day, as its listing shows it: the form asks its rent in 元/天 and the listing
// published from it shows the same price per day.
TEST_F(HousePublishJourney, AShortLetIsAskedAndShownPerDay)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    auto unit = [&] {
        form->table()->scrollToRowAtIndexPath({ 0, 1 }, ui::TableViewScrollPosition::Middle, false);
        app->window()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
            form->table()->cellForRowAtIndexPath({ 0, 1 }));
        return cell && !cell->unit()->isHidden() ? cell->unit()->text() : std::string("(no unit)");
    };
    EXPECT_EQ(unit(), "元/月") << "a long let by the month";
    form->shortRentBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(unit(), "元/天");
    harness.snapshot("journey-house-form-short-let");
    typeContact(*form);
    typeInto(*form, 0, 0, "临街一居室短租");
    typeInto(*form, 0, 1, "150");
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_EQ(top<List>(), list);
    EXPECT_EQ(sent()["priceType"], "1");
    EXPECT_EQ(sent()["price"], "150");
    list->shortRentBtn()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto& rows = list->curListArray();
    auto row = std::find_if(rows.begin(), rows.end(), [](auto& house) { return house.title == "临街一居室短租"; });
    ASSERT_NE(row, rows.end());
    auto detail = std::make_shared<HousesServicesHouseDescViewController>();
    detail->setRecordId(row->recordId.value_or(""));
    homeStack()->pushViewController(detail, false);
    settle();
    EXPECT_EQ(detail->price()->text(), "￥150元/天") << "the listing says per day what the form asked per day";
}
// The list the resident comes back to from the form shows what was done there: the listing just published, then
// the price just edited, without a pull to refresh.
TEST_F(HousePublishJourney, TheListComingBackFromTheFormShowsWhatWasPublishedOrEditedThere)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto before = list->curListArray().size();
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    typeContact(*form);
    typeInto(*form, 0, 1, "1500");
    typeInto(*form, 0, 0, "临街一居室");
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    ASSERT_EQ(top<List>(), list);
    auto prices = [&] {
        std::vector<std::string> shown;
        for (auto& house : list->curListArray())
            shown.push_back(house.title.value_or("") + "/" + house.price.value_or(""));
        return shown;
    };
    ASSERT_EQ(list->curListArray().size(), before + 1);
    auto shown = prices();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "临街一居室/1500"), shown.end());

    auto row = static_cast<int>(std::find(shown.begin(), shown.end(), "临街一居室/1500") - shown.begin());
    ASSERT_NO_FATAL_FAILURE(addAZeroToThePriceOf(list, row));
    shown = prices();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "临街一居室/15000"), shown.end());
    EXPECT_EQ(list->curListArray().size(), before + 1);
}
// A listing's detail left open on one tab shows the listing as edited on another once the resident comes back to it.
TEST_F(HousePublishJourney, AListingsDetailComingBackAfterAnEditElsewhereShowsTheEdit)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    typeContact(*form);
    typeInto(*form, 0, 1, "1500");
    typeInto(*form, 0, 0, "临街一居室");
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    auto rowOf = [](List& shown) {
        auto& houses = shown.curListArray();
        for (size_t i = 0; i < houses.size(); ++i) {
            if (houses[i].title.value_or("") == "临街一居室")
                return static_cast<int>(i);
        }
        return -1;
    };
    auto row = rowOf(*list);
    ASSERT_GE(row, 0);
    auto detail = std::make_shared<HousesServicesHouseDescViewController>();
    detail->setRecordId(list->curListArray()[static_cast<size_t>(row)].recordId.value_or(""));
    homeStack()->pushViewController(detail, false);
    settle();
    auto before = detail->price()->text();
    ASSERT_NE(before.find("1500"), std::string::npos) << before;

    // On the 我 tab, the same listing gets a new price.
    auto tabs = shell();
    auto homeIndex = tabs->selectedIndex();
    tabs->setSelectedIndex(tabs->viewControllers().size() - 1);
    settle();
    auto mine = std::make_shared<List>();
    homeStack()->pushViewController(mine, false);
    settle();
    row = rowOf(*mine);
    ASSERT_GE(row, 0);
    ASSERT_NO_FATAL_FAILURE(addAZeroToThePriceOf(mine, row));

    tabs->setSelectedIndex(homeIndex);
    settle();
    ASSERT_EQ(top<HousesServicesHouseDescViewController>(), detail);
    EXPECT_NE(detail->price()->text().find("15000"), std::string::npos) << detail->price()->text();
}

// The listings that could not be loaded, with no row to keep, are said to have failed in place of the list, never
// that the list has no more, and load again on a tap once the operator answers.
TEST_F(HousePublishJourney, AFailedLoadOfMyListingsIsSaidInPlaceOfTheList)
{
    const std::string path = "kvtapp/rest/houseInfo/releasedHouseList";
    server.handle(path, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
    auto list = openMyListings();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->curListArray().empty());
    EXPECT_FALSE(list->failureView()->isHidden());
    EXPECT_TRUE(harness.findByText(std::string("房源未能加载：") + kServiceFailureText));
    EXPECT_FALSE(list->loadMoreFooter()->hasNoMoreData()) << "a list that did not come has no end";
    EXPECT_FALSE(harness.isVisible(*list->loadMoreFooter())) << "the footer gives way to the failure";
    harness.snapshot("journey-my-listings-failed");

    server.handle(path, [this](const operatorstub::RecordedRequest& request) { return houses().releasedHouseList(request); });
    ASSERT_TRUE(harness.tap(list->failureView()->retryButton()));
    settle();
    EXPECT_TRUE(list->failureView()->isHidden());
    EXPECT_FALSE(list->loadMoreFooter()->isHidden());
}

// A failed load of the same kind keeps the listings shown and says the failure where the list goes on, never its end;
// a failed load of another kind shows none of the kind shown before: they are not listings of the kind asked.
TEST_F(HousePublishJourney, AFailedLoadKeepsOnlyTheListingsOfTheKindAsked)
{
    const std::string path = "kvtapp/rest/houseInfo/releasedHouseList";
    auto list = openMyListings();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->curListArray().size(), 1u);
    ASSERT_EQ(list->curListArray()[0].recordId, std::optional<std::string>("H001"));
    const std::pair<const char*, operatorstub::Reply> outages[] = {
        { "a 500", operatorstub::Reply { 500, "text/plain", "Internal Server Error" } },
        { "an empty reply", operatorstub::Reply { 200, "text/xml", "" } },
    };
    for (auto& [name, reply] : outages) {
        SCOPED_TRACE(name);
        server.handle(path, [reply = reply](const operatorstub::RecordedRequest&) { return reply; });

        // The same list asked again: its rows stay, the footer says the failure and not the list's end.
        list->refresh();
        settle();
        EXPECT_EQ(list->curListArray().size(), 1u);
        EXPECT_EQ(toastText(), kServiceFailureText);
        EXPECT_FALSE(list->loadMoreFooter()->hasNoMoreData());
        EXPECT_TRUE(list->loadMoreFooter()->hasFailed());
        EXPECT_EQ(list->loadMoreFooter()->stateText().find("没有更多数据了"), std::string::npos);

        // Another kind: none of the long-rent listing under it.
        for (auto& kind : { list->shortRentBtn(), list->sellBtn() }) {
            ASSERT_TRUE(harness.tap(kind));
            settle();
            EXPECT_TRUE(list->curListArray().empty()) << kind->currentTitle();
            EXPECT_FALSE(list->failureView()->isHidden());
            EXPECT_FALSE(list->loadMoreFooter()->hasNoMoreData());
            EXPECT_FALSE(harness.findByText("阳光花园南北通透两居室"));
        }

        // Back to the long rents with the operator answering again.
        server.handle(
            path, [this](const operatorstub::RecordedRequest& request) { return houses().releasedHouseList(request); });
        ASSERT_TRUE(harness.tap(list->longRentBtn()));
        settle();
        EXPECT_EQ(list->curListArray().size(), 1u);
        EXPECT_TRUE(list->failureView()->isHidden());
    }
}
}

// A photo whose registration the operator refused is told as refused, not as a network that failed; the slot is
// free again.
TEST_F(HousePublishJourney, APhotoTheOperatorRefusedIsToldAsRefused)
{
    auto list = openMyListings();
    ASSERT_TRUE(list);
    auto form = newListing(*list);
    ASSERT_TRUE(form);
    server.handle("kvtapp/rest/crmServiceInfo/uploadCrmFiles", [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/xml", "<string>0</string>" };
    });
    form->clickCamera();
    ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
    settle();
    auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(form->presentedViewController());
    ASSERT_TRUE(picker);
    picker->pick(phototest::quarteredPhoto(40, 30));
    settle(std::chrono::seconds(10));
    EXPECT_EQ(toastText(), "图片上传失败");
    EXPECT_EQ(form->picCount(), 0);
}
