#include "app/BaseViewController.h"
#include "app/ImageDetailViewController.h"
#include "app/PXImagePickerViewController.h"
#include "app/RequestFailure.h"
#include "home/tab/BenefitPeopleCollectionViewCell.h"
#include "mall/GoodsCatagoryViewController.h"
#include "neighbourhood/flea/FleaMarketDetailViewController.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "neighbourhood/flea/MyFleaMarketViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "server/FleaMarketService.h"
#include "server/SuggestionService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/journeys/SignedInJourney.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Receives each photo's bytes; the file's name arrives in the "fileid" header.
constexpr const char* kServletPath = "filemanager/FileUploadAndDownloadServlet";
// Registers each uploaded file under an orderId: one id for the cover, another shared by the
// remaining photos.
constexpr const char* kRegisterPath = "kvtapp/rest/crmServiceInfo/uploadCrmFiles";
using Flea = operatorstub::FleaMarketService;
using Form = FleaMarketPublishViewController;

// The demo resident publishes an item from the home page's flea-market area with three photos and follows it
// to the own items; then deletes it, and tries to delete what is not theirs.
template<class T> std::shared_ptr<T> findAncestor(std::shared_ptr<ui::View> view)
{
    // Checks the view itself first, then each superview in turn; returns null when no view in the
    // chain is a T.
    for (; view; view = view->superview()) {
        if (auto found = std::dynamic_pointer_cast<T>(view))
            return found;
    }
    return nullptr;
}

// Each test starts signed in on the launched app with homeTab set; meStack stays null until
// openMyItems runs.
class FleaMarketJourney : public journeytest::SignedInJourney {
protected:
    void SetUp() override
    {
        SignedInJourney::SetUp();
        // A fatal failure in the base setup would leave no app to launch, so setup stops there.
        if (HasFatalFailure())
            return;
        launch();
        homeTab = openTab(0);
        ASSERT_TRUE(homeTab);
    }

    void TearDown() override
    {
        // Drops the held stack before the base tears the app down.
        homeTab.reset();
        SignedInJourney::TearDown();
    }

    // Hides the base's settle so that every wait in these tests has a bound of ten seconds.
    void settle() { StandInJourney::settle(std::chrono::seconds(10)); }

    Flea& flea() { return services.module<Flea>(); }

    template<class Page> std::shared_ptr<Page> top(const std::shared_ptr<ui::NavigationController>& stack)
    {
        return std::dynamic_pointer_cast<Page>(stack->topViewController());
    }

    void typeInto(const std::shared_ptr<ui::View>& field, const std::string& text)
    {
        ASSERT_TRUE(harness.tap(field));
        ASSERT_TRUE(harness.type(text));
    }

    // Slot picCount() + 1 is the first empty one: with two photos in, slot 3 is tapped.
    void pick(Form& form, const ui::Image& photo)
    {
        ASSERT_TRUE(harness.tap(form.img(form.picCount() + 1)));
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        settle();
        // The album choice presents the picker from the form itself, so it is found there and not
        // on the stack.
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(form.presentedViewController());
        ASSERT_TRUE(picker);
        picker->pick(photo);
        settle();
    }

    // From the home page's area to a filled form with three photos, a condition and a category, no city.
    std::shared_ptr<Form> fillForm(int photos = 3)
    {
        // The area's button lies over its title, as on the phone.
        auto area = harness.findByText("跳蚤市场");
        // The area's title is what carries the text, so the cell that owns the button is found by
        // climbing from it.
        auto benefit = area ? findAncestor<BenefitPeopleCollectionViewCell>(area) : nullptr;
        EXPECT_TRUE(benefit);
        if (!benefit)
            return nullptr;
        EXPECT_TRUE(harness.tap(benefit->fleaMarketBtn()));
        settle();
        auto list = top<FleaMarketListViewController>(homeTab);
        EXPECT_TRUE(list) << homeTab->topViewController()->className();
        if (!list)
            return nullptr;
        EXPECT_TRUE(harness.tap(list->publishButton()));
        settle();
        auto form = top<Form>(homeTab);
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        // The photos first: the keyboard of the fields would cover the slots.
        for (int width : std::vector<int> { 120, 90, 100 }) {
            if (form->picCount() < photos)
                pick(*form, phototest::quarteredPhoto(width, 80));
        }
        EXPECT_EQ(form->picCount(), photos);
        typeInto(form->wareTitle(), "九成新自行车");
        typeInto(form->warePrice(), "260");
        typeInto(form->wareDesc(), "骑了半年");
        form->linkTel()->setText("13800138000");
        EXPECT_TRUE(harness.tapText("新旧程度"));
        EXPECT_TRUE(harness.pressAlertButton("九成新"));
        EXPECT_TRUE(harness.tapText("分类"));
        settle();
        EXPECT_TRUE(top<GoodsCatagoryViewController>(homeTab)) << homeTab->topViewController()->className();
        EXPECT_TRUE(harness.tapText("母婴玩具"));
        EXPECT_TRUE(harness.tapText("童车"));
        settle();
        // Choosing the sub-category pops the category page and writes its name into the form's
        // type field.
        EXPECT_EQ(homeTab->topViewController(), form);
        EXPECT_EQ(form->type()->text(), "童车");
        return form;
    }

    std::shared_ptr<MyFleaMarketViewController> openMyItems()
    {
        auto meTab = openMeTab();
        EXPECT_TRUE(meTab);
        if (!meTab)
            return nullptr;
        EXPECT_TRUE(harness.tapText("我的跳蚤市场"));
        settle();
        auto mine = top<MyFleaMarketViewController>(meTab);
        EXPECT_TRUE(mine) << meTab->topViewController()->className();
        meStack = meTab;
        return mine;
    }

    // Taps the back arrow of each pushed page down to the stack's root.
    void goBackToRoot(const std::shared_ptr<ui::NavigationController>& stack)
    {
        // The ASSERT_NE below also ends the loop when a tap leaves the page in place, which would
        // otherwise spin forever.
        while (stack->viewControllers().size() > 1) {
            auto page = std::dynamic_pointer_cast<BaseViewController>(stack->topViewController());
            ASSERT_TRUE(page);
            auto left = page->viewNavBarLeftItem();
            ASSERT_TRUE(left && !left->subviews().empty()) << page->className() << " shows no back arrow";
            ASSERT_TRUE(harness.tap(left->subviews().front()));
            settle();
            ASSERT_NE(stack->topViewController(), page) << page->className() << " stayed";
        }
    }

    std::shared_ptr<ui::NavigationController> homeTab;
    std::shared_ptr<ui::NavigationController> meStack;
};

TEST_F(FleaMarketJourney, APublishedItemReachesMyItemsAndIsDeletedOnTheServer)
{
    auto form = fillForm();
    ASSERT_TRUE(form);
    harness.snapshot("journey-flea-publish");
    // Cleared so that the counts below hold only this submission's requests.
    server.clearRequests();
    ASSERT_TRUE(harness.tap(form->commitButton()));
    settle();

    auto uploads = server.requestsTo(kServletPath);
    ASSERT_EQ(uploads.size(), 3u);
    auto registrations = server.requestsTo(kRegisterPath);
    ASSERT_EQ(registrations.size(), 3u);
    // First registration holds the cover's id; the second and third share the record's id, which
    // must differ from it.
    auto cover = registrations[0].param("orderId").value_or("");
    auto record = registrations[1].param("orderId").value_or("");
    EXPECT_NE(cover, record);
    EXPECT_EQ(registrations[2].param("orderId"), record);
    auto sent = server.lastRequestTo(Flea::kUploadPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param("picture"), cover);
    EXPECT_EQ(sent->param("pictures"), record);
    EXPECT_EQ(sent->param("degree"), "九成新");
    // 521 is what the stub gives the "童车" category chosen in fillForm; no city was chosen, so no
    // cityId is sent.
    EXPECT_EQ(sent->param("gcId"), "521");
    EXPECT_FALSE(sent->param("cityId"));
    // The alert draws its title and message itself; they are not labels.
    auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.back()->title(), "提交成功");
    EXPECT_NE(alerts.back()->message().find("我的跳蚤市场"), std::string::npos);
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    EXPECT_TRUE(top<FleaMarketListViewController>(homeTab));
    // Home root, first list, form, then the new list pushed over it.
    EXPECT_EQ(homeTab->viewControllers().size(), 4u) << "the new list above the form above the first list";
    // Back on the form: it was emptied, so tapping its button again publishes nothing.
    homeTab->popViewController(false);
    settle();
    ASSERT_EQ(top<Form>(homeTab), form);
    EXPECT_EQ(form->wareTitle()->text(), "");
    EXPECT_EQ(form->wareDesc()->text(), Form::DescPlaceholder);
    EXPECT_TRUE(form->photos().empty());
    EXPECT_FALSE(form->lossText());
    EXPECT_FALSE(form->goodsCategory());
    ASSERT_TRUE(harness.tap(form->commitButton()));
    settle();
    // Still one, since the requests were cleared before the first submission and the emptied form
    // sends nothing.
    EXPECT_EQ(server.requestsTo(Flea::kUploadPath).size(), 1u) << "one submission, one item";
    EXPECT_EQ(toastText(), "请填写完整二手物品信息");
    // Pushed pages hide the tab bar: back to the home page before the personal centre.
    goBackToRoot(homeTab);

    auto mine = openMyItems();
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->waresArray().size(), 1u) << "the pending item";
    EXPECT_EQ(mine->waresArray()[0]->title, "九成新自行车");
    auto stId = mine->waresArray()[0]->stId.value_or("");
    harness.snapshot("journey-flea-my-items");

    // Selects the row through the table's delegate call, not a tap, then waits for the detail's
    // picture.
    mine->didSelectRowAtIndexPath(*mine->tableView(), ui::IndexPath { 0, 0 });
    settle();
    auto detail = top<FleaMarketDetailViewController>(meStack);
    ASSERT_TRUE(detail);
    harness.runUntil([&] { return detail->pictureSettled(); });
    settle();
    // The first photo is drawn scaled to the 375-point screen width, whatever width it was
    // uploaded at.
    EXPECT_EQ(detail->waresImgView()->image().size().width, 375) << "the first photo at the screen's width";
    harness.snapshot("journey-flea-detail");
    ASSERT_TRUE(harness.tap(detail->waresImgButton()));
    auto preview = top<PXImagePickerViewController>(meStack);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->imgUrlArray().size(), 3u);
    meStack->popViewController(false);
    settle();
    ASSERT_TRUE(harness.tap(detail->dialButton()));
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel://13800138000");
    meStack->popViewController(false);
    settle();

    // Calls the swipe-to-delete path directly; the item's stId taken above is what must vanish
    // from the stub.
    mine->commitEditingStyle(*mine->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath { 0, 0 });
    settle();
    EXPECT_TRUE(mine->waresArray().empty());
    EXPECT_FALSE(flea().item(stId)) << "gone on the server";
}

TEST_F(FleaMarketJourney, APriceTakesAnAmountOfAtMostTwoDecimals)
{
    auto form = fillForm(0);
    ASSERT_TRUE(form);
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Letters and a minus are dropped, a second dot is dropped, and digits past two decimals are
    // dropped. So "12a.345" becomes "12.34", "1.2.3" becomes "1.23", a leading dot goes (".5"
    // shows "5"), and a trailing dot stays.
    for (auto& [typed, shown] : { Case { "12a.345", "12.34" }, Case { "1.2.3", "1.23" }, Case { ".5", "5" },
             Case { "0.05", "0.05" }, Case { "abc-", "" }, Case { "12.", "12." } }) {
        form->warePrice()->setText("");
        typeInto(form->warePrice(), typed);
        EXPECT_EQ(form->warePrice()->text(), shown) << typed;
    }
    // Retyped from empty, so the filtered "12.34" is what the form submits and the stub stores.
    form->warePrice()->setText("");
    typeInto(form->warePrice(), "12a.345");
    server.clearRequests();
    ASSERT_TRUE(harness.tap(form->commitButton()));
    settle();
    auto sent = server.lastRequestTo(Flea::kUploadPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->param("price"), "12.34");
    EXPECT_EQ(flea().items().back().price, "12.34");
}

TEST_F(FleaMarketJourney, AFailedUploadKeepsThePhotosAndTheRetryPublishesThreeDistinctOnes)
{
    auto form = fillForm();
    ASSERT_TRUE(form);
    // Held in a shared_ptr so every copy of the handler counts into one value.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto folder = home.path() / "uploads";
    server.handle(kServletPath, [calls, folder](const operatorstub::RecordedRequest& request) {
        // Only the second upload fails; the others write the body under the fileid name and answer
        // "1".
        if (++*calls == 2)
            return operatorstub::Reply { 500 };
        std::filesystem::create_directories(folder);
        std::ofstream(folder / request.header("fileid").value_or("x"), std::ios::binary) << request.body;
        operatorstub::Reply stored;
        stored.contentType = "text/plain";
        stored.body = "1";
        return stored;
    });
    ASSERT_TRUE(harness.tap(form->commitButton()));
    settle();
    EXPECT_EQ(toastText(), "文件服务器连接失败,请检查后重试");
    EXPECT_EQ(form->picCount(), 3);
    // Nothing is published when any photo fails, and the form keeps all three for the retry.
    EXPECT_FALSE(server.lastRequestTo(Flea::kUploadPath));

    // The upload overlay stays a moment after the failure and takes every touch until it goes.
    ASSERT_TRUE(harness.runUntil([&] { return !form->HUD().isShowing(); }));
    settle();
    ASSERT_TRUE(harness.tap(form->commitButton()));
    settle();
    auto items = flea().items();
    ASSERT_FALSE(items.empty());
    auto& published = items.back();
    EXPECT_EQ(published.title, "九成新自行车");
    auto& files = services.module<operatorstub::SuggestionService>();
    auto covers = files.filesOf(published.coverId);
    auto others = files.filesOf(published.recordId);
    EXPECT_EQ(covers.size(), 1u);
    EXPECT_EQ(others.size(), 2u);
    // Three distinct file names across cover and record show the retry sent each photo once, not a
    // stale or doubled one.
    std::set<std::string> distinct(covers.begin(), covers.end());
    distinct.insert(others.begin(), others.end());
    EXPECT_EQ(distinct.size(), 3u);
}

TEST_F(FleaMarketJourney, DeletingFailsSafelyWhenTheServerIsDownOrTheItemIsNotTheirs)
{
    Flea::Item own;
    own.stId = "own-1";
    own.title = "旧台灯";
    own.price = "15.00";
    own.degree = "八成新";
    own.person = "李雷";
    own.phone = "13800138000";
    // personId 1001 makes the item the signed-in resident's own, so it is listed under their
    // items.
    own.personId = "1001";
    own.projectId = "7";
    own.gcId = "511";
    flea().addItem(own);

    auto mine = openMyItems();
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->waresArray().size(), 1u);
    // The delete route fails outright; the row and the stub's item must both survive.
    server.handle(Flea::kDeletePath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 503 }; });
    mine->commitEditingStyle(*mine->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath { 0, 0 });
    settle();
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_EQ(mine->waresArray().size(), 1u);
    EXPECT_TRUE(flea().item("own-1"));

    // A list that shows another resident's item (as a stale or forged reply would): the server refuses its
    // deletion and the row stays.
    services.install(server);
    server.handle(Flea::kListPath, [this](const operatorstub::RecordedRequest& request) {
        auto forged = request;
        // Rewrites userId to 1002 so the list answers with another resident's item, "st-7-01".
        for (auto& [key, value] : forged.params) {
            if (key == "userId")
                value = "1002";
        }
        return flea().tradingList(forged);
    });
    mine->getWaresDataFromServer();
    settle();
    ASSERT_EQ(mine->waresArray().size(), 1u);
    ASSERT_EQ(mine->waresArray()[0]->stId, "st-7-01");
    mine->commitEditingStyle(*mine->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath { 0, 0 });
    settle();
    auto refused = server.lastRequestTo(Flea::kDeletePath);
    ASSERT_TRUE(refused);
    // The deletion still names the signed-in resident, so the stub refuses it and the row stays.
    EXPECT_EQ(refused->param("userId"), "1001");
    EXPECT_EQ(mine->waresArray().size(), 1u);
    EXPECT_TRUE(flea().item("st-7-01"));
}

}

namespace {

// One reply to the delete route and the toast text expected for it; name labels the case in the
// trace.
struct UnconfirmedDeletion {
    const char* name;
    operatorstub::Reply reply;
    const char* told;
};

}

// Only the operator's word that it deleted the item takes a row away: a reply that says nothing of it (empty,
// plain text) is a failure of the service and one that says "0" a refusal; each keeps both rows and is said.
TEST_F(FleaMarketJourney, ADeletionTheOperatorDidNotConfirmKeepsEveryRowAndIsSaid)
{
    // Two own items, so a wrong deletion would show as a lost row even when one remains.
    for (auto id : { "own-1", "own-2" }) {
        Flea::Item own;
        own.stId = id;
        own.title = std::string("旧台灯") + id;
        own.price = "15.00";
        own.degree = "八成新";
        own.person = "李雷";
        own.phone = "13800138000";
        own.personId = "1001";
        own.projectId = "7";
        own.gcId = "511";
        flea().addItem(own);
    }
    auto mine = openMyItems();
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine->waresArray().size(), 2u);

    const UnconfirmedDeletion cases[] = {
        { "an empty reply", operatorstub::Reply { 200, "text/plain", "" }, kServiceFailureText },
        { "plain text", operatorstub::Reply { 200, "text/plain", "deleted" }, kServiceFailureText },
        { "a refusal", operatorstub::Reply { 200, "application/json", R"({"result":"0"})" },
            MyFleaMarketViewController::kDeleteRefused },
        { "no result", operatorstub::Reply { 200, "application/json", R"({"ok":true})" }, kServiceFailureText },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.handle(Flea::kDeletePath, [reply = c.reply](const operatorstub::RecordedRequest&) { return reply; });
        AppToast::shareInstance()->removeFromSuperview();
        auto told = RequestFailure::toldCount();
        mine->commitEditingStyle(*mine->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath { 0, 0 });
        settle();
        EXPECT_EQ(toastText(), c.told);
        EXPECT_EQ(mine->waresArray().size(), 2u);
        EXPECT_EQ(mine->tableView()->numberOfRowsInSection(0), 2);
        EXPECT_TRUE(flea().item("own-1"));
        EXPECT_TRUE(flea().item("own-2"));
        // Only the service-failure cases also count one told failure; the refusal's count is not
        // checked.
        if (c.told == kServiceFailureText) {
            EXPECT_EQ(RequestFailure::toldCount(), told + 1);
        }
    }

    // The operator's own answer: the row goes, and only that one.
    server.clearScripts();
    services.install(server);
    auto first = mine->waresArray()[0]->stId.value_or("");
    mine->commitEditingStyle(*mine->tableView(), ui::TableViewCellEditingStyle::Delete, ui::IndexPath { 0, 0 });
    settle();
    ASSERT_EQ(mine->waresArray().size(), 1u);
    // The row left must be the other item, showing the row taken away is the one deleted on the
    // server.
    EXPECT_NE(mine->waresArray()[0]->stId, first);
    EXPECT_FALSE(flea().item(first));
}
