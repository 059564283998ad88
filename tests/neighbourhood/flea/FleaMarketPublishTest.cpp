/*
 * Drives the flea-market publish form end to end against the stub server, the way a resident
 * would: open the form, pick photos through the plus slot, source sheet and picker, fill the
 * fields, then press commit. Each test then reads what the server recorded: the file uploads, the
 * file registrations and the final item post. It also checks the toast or alert, the screen on top
 * and what the form still holds. Server behaviour is scripted per test with handle or failUpload,
 * and restoreServer puts the installed services back. openForm clears the recorded requests, so
 * every count in a test covers only that test's own actions.
 */
#include "app/ImageDetailViewController.h"
#include "app/RequestRoad.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "neighbourhood/flea/FleaMarketText.h"
#include "platform/media/ImagePickerController.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/neighbourhood/FleaMarketFixture.h"
#include "tests/render/Pixels.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

namespace {

using namespace fleatest;
using Form = FleaMarketPublishViewController;
using Strings = std::vector<std::string>;

// Fixture whose helpers follow the resident's order of steps; each ends with settle() so
// presentations and stub replies finish before the next step looks at the screen.
class FleaMarketPublish : public FleaMarketFixture {
protected:
    std::shared_ptr<Form> openForm()
    {
        // Clearing after show means requests the form sends while appearing are not counted by
        // later assertions.
        auto form = show(std::make_shared<Form>());
        server.clearRequests();
        return form;
    }

    // Through the plus slot, the source sheet and the picker, as the resident picks a photo.
    void pick(Form& form, const ui::Image& image)
    {
        // The plus icon sits in the slot just after the last photo, tag picCount()+1; with three
        // photos that is slot 4. A slot that already holds a photo opens the viewer instead, as a
        // later test shows.
        ASSERT_TRUE(harness.tap(form.img(form.picCount() + 1)));
        // Picks the album option on the source sheet; settle lets the picker be presented before
        // it is looked up.
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        settle();
        // An ASSERT that fails inside this void helper returns from the helper only, so the
        // calling test goes on and reports the later mismatches too.
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(form.presentedViewController());
        ASSERT_TRUE(picker);
        picker->pick(image);
        settle();
    }

    void pickThree(Form& form)
    {
        // Three different widths make the photos tell apart: slots then reads "40","50","60", and
        // an upload body decoded back to its width shows which photo it was.
        for (int width : { 40, 50, 60 })
            pick(form, phototest::quarteredPhoto(width, 30));
    }

    // A complete form: text fields, the condition through its sheet, a category as the picker hands it back.
    void fill(Form& form, const std::string& title = "九成新自行车", const std::string& condition = "九成新")
    {
        // The defaults give a form that passes every check; tests spoil one field afterwards to
        // provoke a single complaint.
        form.wareTitle()->setText(title);
        form.warePrice()->setText("260");
        form.linkName()->setText("李雷");
        form.linkTel()->setText("13800138000");
        form.wareDesc()->setText("骑了半年");
        form.toSelLoss();
        // The condition is chosen by pressing the sheet button with that exact text, so the
        // argument must be one of the sheet's options; the pressed text is what the post sends as
        // degree.
        ASSERT_TRUE(harness.pressAlertButton(condition));
        // Handed in as the category picker's callback would: the id goes out as gcId=521 and the
        // name comes back as the stored item's classifyName.
        GoodsCategoryModel bikes;
        bikes.categoryId = "521";
        bikes.categoryName = "童车";
        form.didSelectGoodsCategory(bikes);
    }

    void publish(Form& form)
    {
        // Clearing first makes lastToast() show only what this press produced, so an empty string
        // means no toast at all.
        clearToast();
        ASSERT_TRUE(harness.tap(form.commitButton()));
        settle();
    }

    // Which slot shows what: a photo's width, "+" for the plus icon, "-" when hidden.
    static Strings slots(const Form& form)
    {
        // Always yields MaxPhotos entries, one per tag from 1. A fresh form gives
        // {"+","-","-","-","-"}; after three picks it gives {"40","50","60","+","-"}.
        Strings shown;
        for (int tag = 1; tag <= Form::MaxPhotos; ++tag) {
            auto slot = form.img(tag);
            if (slot->isHidden())
                shown.push_back("-");
            else if (slot->image().name() == "PlusIconNor")
                shown.push_back("+");
            else
                shown.push_back(std::to_string(slot->image().pixelWidth()));
        }
        return shown;
    }

    // Registrations as "record id: file id".
    std::vector<std::pair<std::string, std::string>> registrations() const
    {
        // One pair per request to the register path, in arrival order; a missing parameter becomes
        // "" so the comparison shows it instead of failing to build.
        std::vector<std::pair<std::string, std::string>> made;
        for (auto& request : server.requestsTo(kRegisterPath))
            made.emplace_back(request.param("orderId").value_or(""), request.param("fileId").value_or(""));
        return made;
    }

    // The file server, failing the upload with the given number (from 1) and storing the others as it would.
    void failUpload(int failing)
    {
        // The counter is held by shared_ptr so the lambda copied into the server keeps one count
        // across calls. With failing=2 the first upload is stored, the second gets a 500 and any
        // later one is stored again.
        auto calls = std::make_shared<std::atomic<int>>(0);
        auto folder = home.path() / "uploads";
        server.handle(kServletPath, [calls, failing, folder](const operatorstub::RecordedRequest& request) {
            // Pre-increment: the first call sees 1, matching the numbering from 1.
            if (++*calls == failing)
                return operatorstub::Reply { 500 };
            std::filesystem::create_directories(folder);
            // Each stored file is named after its fileid header, the id the form generated;
            // without that header it is written as "x".
            std::ofstream(folder / request.header("fileid").value_or("x"), std::ios::binary) << request.body;
            operatorstub::Reply stored;
            stored.contentType = "text/plain";
            // A text/plain body of "1" is the reply given for every upload that is not failed.
            stored.body = "1";
            return stored;
        });
    }

    // The upload overlay stays a moment after a failure and takes every touch until it goes.
    void waitForOverlay(Form& form)
    {
        // runUntil keeps the run loop going until the HUD is gone; asserting its result makes an
        // overlay that never leaves fail here, instead of silently swallowing the taps that
        // follow.
        ASSERT_TRUE(harness.runUntil([&] { return !form.HUD().isShowing(); }));
        settle();
    }

    void restoreServer()
    {
        // Drops scripted handlers such as failUpload's, then reinstalls the services so later
        // requests get the normal answers.
        server.clearScripts();
        services->install(server);
    }
};

TEST_F(FleaMarketPublish, ThreePhotosAreSentRegisteredAndTiedToTheItem)
{
    // Opened while signed in: the contact name and phone come prefilled, so fill's values match
    // what is already there.
    auto form = openForm();
    EXPECT_EQ(form->title(), "发布");
    EXPECT_EQ(form->linkTel()->text(), "13800138000") << "the owner phone";
    EXPECT_EQ(form->linkName()->text(), "李雷");
    EXPECT_EQ(slots(*form), (Strings { "+", "-", "-", "-", "-" }));
    pickThree(*form);
    EXPECT_EQ(slots(*form), (Strings { "40", "50", "60", "+", "-" }));
    fill(*form);
    publish(*form);

    // Exactly one upload per photo, sent in slot order.
    auto uploads = server.requestsTo(kServletPath);
    ASSERT_EQ(uploads.size(), 3u);
    // Lowercase UUID shape, 8-4-4-4-12 hex digits, used for file ids and for both ids the form
    // generates.
    const std::regex lowerUuid("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}");
    Strings fileIds;
    std::vector<int> widths;
    for (auto& upload : uploads) {
        fileIds.push_back(upload.header("fileid").value_or(""));
        EXPECT_TRUE(std::regex_match(fileIds.back(), lowerUuid)) << fileIds.back();
        widths.push_back(ui::Image::fromData(upload.body).pixelWidth());
    }
    EXPECT_EQ(widths, (std::vector<int> { 40, 50, 60 })) << "in slot order";
    // The first photo is registered under the cover id and every later one under the record id.
    // With three photos that gives cover→file 1, record→file 2, record→file 3.
    auto cover = form->coverPicId();
    auto record = form->recordId();
    EXPECT_TRUE(std::regex_match(cover, lowerUuid));
    EXPECT_TRUE(std::regex_match(record, lowerUuid));
    EXPECT_NE(cover, record);
    EXPECT_EQ(registrations(), (std::vector<std::pair<std::string, std::string>> {
                                   { cover, fileIds[0] }, { record, fileIds[1] }, { record, fileIds[2] } }));

    // The item post carries picture=cover and pictures=record, so it refers to the photos only
    // through those two ids. personId and projectId come from the signed-in user's stored values.
    auto sent = server.lastRequestTo(Flea::kUploadPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, "POST");
    EXPECT_EQ(params(*sent),
        (Strings { "title=九成新自行车", "price=260", "degree=九成新", "phone=13800138000", "person=李雷",
            "personId=1001", "description=骑了半年", "picture=" + cover, "pictures=" + record, "gcId=521",
            "projectId=7" }))
        << "no city chosen: no cityId";
    // The success alert stands over the list screen, which has been pushed on top of the form.
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "提交成功");
    EXPECT_EQ(alert->message(),
        "提交成功，待管理员审核通过后方可在跳蚤市场显示，您也可以在我的跳蚤市场查看个人提交的物品详情。");
    EXPECT_EQ(topClass(), "FleaMarketListViewController");
    // The form under the list is empty: coming back to it offers nothing to publish again.
    EXPECT_EQ(form->wareTitle()->text(), "");
    EXPECT_EQ(form->warePrice()->text(), "");
    EXPECT_EQ(slots(*form), (Strings { "+", "-", "-", "-", "-" }));
    EXPECT_EQ(form->linkName()->text(), "李雷") << "the contact stays";

    // The stub stores the new item last; state "0" is the value the test reads as pending review.
    auto items = flea().items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().title, "九成新自行车");
    EXPECT_EQ(items.back().state, "0") << "pending review";
    EXPECT_EQ(items.back().classifyName, "童车");
}

TEST_F(FleaMarketPublish, AfterPublishingALongDescriptionThePlaceholderShowsAgain)
{
    auto form = openForm();
    fill(*form);
    // Typed line after line, the description scrolls within its box to follow the caret.
    form->wareDesc()->setText("");
    ASSERT_TRUE(harness.tap(form->wareDesc()));
    for (int line = 1; line <= 10; ++line) {
        ASSERT_TRUE(harness.type("车况良好，第" + std::to_string(line) + "条说明"));
        ASSERT_TRUE(harness.pressReturn());
    }
    // A content offset above 60 shows the view has scrolled. The placeholder must later reappear
    // from this scrolled state, not only from an untouched view.
    ASSERT_GT(form->wareDesc()->contentOffset().y, 60);
    publish(*form);
    ASSERT_EQ(topClass(), "FleaMarketListViewController");
    // Closes the success alert and pops the list, leaving the emptied form on top.
    ASSERT_TRUE(harness.pressAlertButton("确定"));
    navigation->popViewController(false);
    settle();

    ASSERT_EQ(topClass(), "FleaMarketPublishViewController");
    EXPECT_EQ(form->wareDesc()->text(), Form::DescPlaceholder);
    // The box is converted to window coordinates so it lines up with the window snapshot.
    auto box = form->wareDesc()->convertRectToView(form->wareDesc()->bounds(), nullptr);
    auto image = render::snapshot(*window);
    harness.snapshot("flea-publish-emptied");
    // The placeholder's grey glyphs, whole, in the first line of the box.
    double top = box.maxY(), bottom = box.minY();
    // Grey placeholder ink is any pixel with red below 235 and red within 10 of blue; pixel rows
    // are divided by the image scale to get points.
    pixels::forEach(image, box, [&](int x, int y) {
        auto c = pixels::at(image, x, y);
        if (c.red < 235 && std::abs(c.red - c.blue) < 10) {
            top = std::min(top, y / image.scale());
            bottom = std::max(bottom, (y + 1) / image.scale());
        }
    });
    // Ink starting more than 1 point below the box top means the glyphs are not cut off. Starting
    // within 20 points puts it on the first line, and more than 10 points of height means a whole
    // line rather than a sliver.
    EXPECT_GT(top, box.minY() + 1) << "\"物品详情补充\" shows whole in the box, not cut at its top";
    EXPECT_LT(top, box.minY() + 20);
    EXPECT_GT(bottom - top, 10);
}

TEST_F(FleaMarketPublish, WithoutPhotosBothIdsAreEmptyAndAChosenCityIsSent)
{
    auto form = openForm();
    // "五成以下" is another sheet option, so the sent degree follows the button pressed.
    fill(*form, "台灯", "五成以下");
    DistinctModel province;
    province.setCityId("330000");
    province.setCityName("浙江省");
    DistinctModel city;
    city.setCityId("330100");
    city.setCityName("杭州市");
    // The address field shows both names joined by a space, but only the city's id goes out, as
    // cityId=330100; the item's positionName is the city name.
    form->didSelectDistinct(province, city);
    EXPECT_EQ(form->address()->text(), "浙江省 杭州市");
    // A description equal to the placeholder text is sent as an empty description.
    form->wareDesc()->setText(Form::DescPlaceholder);
    publish(*form);
    // With no photos nothing is uploaded, yet the item is still posted, with empty picture and
    // pictures.
    EXPECT_TRUE(server.requestsTo(kServletPath).empty());
    auto sent = server.lastRequestTo(Flea::kUploadPath);
    ASSERT_TRUE(sent);
    EXPECT_EQ(params(*sent),
        (Strings { "title=台灯", "price=260", "degree=五成以下", "phone=13800138000", "person=李雷", "personId=1001",
            "description=", "picture=", "pictures=", "gcId=521", "cityId=330100", "projectId=7" }));
    EXPECT_EQ(flea().items().back().positionName, "杭州市");
}

TEST_F(FleaMarketPublish, ChecksStopAtTheFirstProblem)
{
    // Each case spoils one field of a complete form; toast is the expected complaint, and "" means
    // the item was published.
    struct Case {
        const char* name;
        std::function<void(Form&)> spoil;
        std::string toast;
    };
    // 200 units is the longest description allowed; the next case adds one letter to reach 201.
    const std::string twoHundred(200, 'a');
    // The emoji case is 198 letters plus a character of two UTF-16 units: exactly 200 units though
    // the string is 202 bytes, so it passes. The limit counts UTF-16 units, not bytes.
    const Case cases[] {
        { "no title", [](Form& f) { f.wareTitle()->setText(""); }, "请填写完整二手物品信息" },
        { "no price", [](Form& f) { f.warePrice()->setText(""); }, "请填写完整二手物品信息" },
        { "no contact", [](Form& f) { f.linkName()->setText(""); }, "请填写完整二手物品信息" },
        { "no phone", [](Form& f) { f.linkTel()->setText(""); }, "请填写完整二手物品信息" },
        { "ten-digit phone", [](Form& f) { f.linkTel()->setText("1380013800"); }, "请填写正确的手机号码" },
        { "201 characters", [&](Form& f) { f.wareDesc()->setText(twoHundred + "b"); }, "亲，详情描述不能超过200字" },
        { "200 emoji halves", [&](Form& f) { f.wareDesc()->setText(std::string(198, 'a') + "\xF0\x9F\x91\x8D"); },
            "" },
        { "200 characters", [&](Form& f) { f.wareDesc()->setText(twoHundred); }, "" },
        { "no project", [](Form&) { foundation::UserDefaults::standard().remove("projectId"); }, "请选择小区" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = openForm();
        fill(*form);
        c.spoil(*form);
        publish(*form);
        EXPECT_EQ(lastToast(), c.toast);
        // A published case posts exactly one item; a refused one posts none.
        EXPECT_EQ(server.requestsTo(Flea::kUploadPath).size(), c.toast.empty() ? 1u : 0u);
        if (c.toast.empty()) {
            // A published item leaves its confirmation up; the resident closes it before the next form.
            EXPECT_EQ(frontAlert() ? frontAlert()->title() : std::string(), "提交成功");
            ASSERT_TRUE(harness.pressAlertButton("确定"));
        }
        // Puts projectId back because the "no project" case removed it. Popping to root makes each
        // case start with a fresh form.
        foundation::UserDefaults::standard().setString("projectId", "7");
        navigation->popToRootViewController(false);
        settle();
    }

    // Only title and price are set, so the condition and the category are both missing, and the
    // same completeness toast is shown.
    auto form = openForm();
    form->wareTitle()->setText("台灯");
    form->warePrice()->setText("5");
    publish(*form);
    EXPECT_EQ(lastToast(), "请填写完整二手物品信息") << "no condition and no category";
}

TEST_F(FleaMarketPublish, TheTitleKeepsTenUnitsOfWholeCharacters)
{
    auto form = openForm();
    ASSERT_TRUE(harness.tap(form->wareTitle()));
    // Ten CJK characters are ten UTF-16 units, exactly the title limit.
    ASSERT_TRUE(harness.type("九成新自行车九成新自"));
    EXPECT_EQ(form->wareTitle()->text(), "九成新自行车九成新自");
    // Typing an eleventh character is cut back at once, so the text never holds more than ten
    // units.
    ASSERT_TRUE(harness.type("行"));
    EXPECT_EQ(form->wareTitle()->text(), "九成新自行车九成新自") << "an eleventh character is removed at once";
    // Nine digits leave one unit free. The next character needs two, so it is dropped whole rather
    // than kept as half a pair.
    form->wareTitle()->setText("123456789");
    ASSERT_TRUE(harness.type("\xF0\x9F\x91\x8D"));
    EXPECT_EQ(form->wareTitle()->text(), "123456789") << "an emoji is not split in half";
}

TEST_F(FleaMarketPublish, AFailedUploadKeepsTheFormAndTheRetryStartsAfresh)
{
    auto form = openForm();
    pickThree(*form);
    fill(*form);
    // The second of the three uploads fails; the first has already been stored.
    failUpload(2);
    publish(*form);
    // A failed upload stops the attempt before the item post, ends publishing, and leaves the
    // photos and text in place.
    EXPECT_EQ(lastToast(), "文件服务器连接失败,请检查后重试");
    EXPECT_FALSE(form->publishing());
    EXPECT_EQ(slots(*form), (Strings { "40", "50", "60", "+", "-" })) << "the form keeps its three photos";
    EXPECT_EQ(form->wareTitle()->text(), "九成新自行车");
    EXPECT_TRUE(server.requestsTo(Flea::kUploadPath).empty());
    // The ids of the failed attempt are kept so the retry can be shown to use new ones.
    auto firstCover = form->coverPicId();
    auto firstRecord = form->recordId();
    // Until the overlay goes it takes every touch, so the slot tap below would otherwise be lost.
    waitForOverlay(*form);

    // A slot tap after the failure opens the viewer on the photo; it does not pick over it.
    ASSERT_TRUE(harness.tap(form->img(2)));
    auto viewer = std::dynamic_pointer_cast<ImageDetailViewController>(topScreen());
    ASSERT_TRUE(viewer) << topClass();
    // The viewer is given all three photos of the form.
    EXPECT_EQ(viewer->imgArray().size(), 3u);
    navigation->popViewController(false);
    settle();

    // Requests are cleared after the restore so the counts below cover the retry only.
    restoreServer();
    server.clearRequests();
    publish(*form);
    // All three photos are uploaded again, including the one stored by the failed attempt.
    ASSERT_EQ(server.requestsTo(kServletPath).size(), 3u) << "every photo of the form, from the first";
    EXPECT_NE(form->coverPicId(), firstCover);
    EXPECT_NE(form->recordId(), firstRecord);
    auto linked = registrations();
    ASSERT_EQ(linked.size(), 3u);
    EXPECT_EQ(linked[0].first, form->coverPicId()) << "the first photo is the cover again";
    EXPECT_EQ(linked[1].first, form->recordId());
    EXPECT_EQ(linked[2].first, form->recordId());
    EXPECT_EQ(topClass(), "FleaMarketListViewController");

    // Reads the item back the way the detail screen does: the stub's tradingDetail for its stId,
    // parsed with getArrayFromXML on "trading".
    auto published = flea().items().back();
    operatorstub::RecordedRequest ask;
    ask.params = { { "stId", published.stId } };
    auto reply = RequestRoad::getArrayFromXML(flea().tradingDetail(ask).body, "trading");
    ASSERT_EQ(reply.size(), 1u);
    // pictureEntries splits the comma list and drops empty pieces; a set of size 3 shows no photo
    // from the failed attempt was linked twice.
    auto entries = FleaMarketText::pictureEntries(reply[0]["picture"]);
    std::set<std::string> pictures(entries.begin(), entries.end());
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(pictures.size(), 3u) << "three distinct photos";
}

TEST_F(FleaMarketPublish, TheButtonIsIgnoredWhileAnAttemptIsUnderWay)
{
    auto form = openForm();
    pick(*form, phototest::quarteredPhoto(40, 30));
    fill(*form);
    // The first tap starts an attempt, and publishing() is already true before anything settles.
    ASSERT_TRUE(harness.tap(form->commitButton()));
    EXPECT_TRUE(form->publishing());
    // The overlay now covers the form; a second press can still reach the button before it is up.
    form->commitButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(server.requestsTo(kServletPath).size(), 1u);
    EXPECT_EQ(server.requestsTo(Flea::kUploadPath).size(), 1u) << "one item, not two";
    // Once settled, the single attempt has finished and the flag is clear again.
    EXPECT_FALSE(form->publishing());
}

TEST_F(FleaMarketPublish, ARefusedItemKeepsTheFormForAnotherTry)
{
    auto form = openForm();
    fill(*form);
    form->linkName()->setText("李雷");
    // A category that is no sub-category is refused by the server.
    GoodsCategoryModel top;
    top.categoryId = "500";
    top.categoryName = "数码电器";
    form->didSelectGoodsCategory(top);
    publish(*form);
    // A refusal in the server's reply shows "提交失败"; the form stays on top with publishing off,
    // ready for another try.
    EXPECT_EQ(lastToast(), "提交失败");
    EXPECT_EQ(topScreen(), form);
    EXPECT_FALSE(form->publishing());

    // An HTTP 502 on the item post shows the general service-failure text instead of the refusal
    // text, and the form again stays.
    server.handle(Flea::kUploadPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 502 }; });
    publish(*form);
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_EQ(topScreen(), form);
}

TEST_F(FleaMarketPublish, DeletingAPhotoInTheViewerMovesTheOthersUp)
{
    auto form = openForm();
    pickThree(*form);
    // Tapping a filled slot opens the viewer; clickDel is then called on the form the way the
    // viewer's delete would call it.
    ASSERT_TRUE(harness.tap(form->img(1)));
    auto viewer = std::dynamic_pointer_cast<ImageDetailViewController>(topScreen());
    ASSERT_TRUE(viewer);
    // clickDel takes a zero-based index: 1 removes the second photo, width 50, and 60 moves up
    // into slot 2.
    form->clickDel(1);
    EXPECT_EQ(slots(*form), (Strings { "40", "60", "+", "-", "-" }));
    // Index 5 lies past the two remaining photos, so nothing is removed.
    form->clickDel(5);
    EXPECT_EQ(form->picCount(), 2) << "an index past the photos changes nothing";

    navigation->popViewController(false);
    // Three more picks bring the count to five, the number of slots; with every slot holding a
    // photo no plus icon is shown.
    for (int width : { 70, 80, 90 })
        pick(*form, phototest::quarteredPhoto(width, 30));
    EXPECT_EQ(slots(*form), (Strings { "40", "60", "70", "80", "90" })) << "five photos and no plus slot";
    // Slot 5 now holds a photo, so tapping it opens the viewer rather than the source sheet.
    ASSERT_TRUE(harness.tap(form->img(5)));
    EXPECT_EQ(topClass(), "ImageDetailViewController");
}

TEST_F(FleaMarketPublish, SignedOutTheFormDoesNotReactAndPublishingStopsAtTheGate)
{
    // Signing out before opening: the form shows the not-signed-in toast on appearing and leaves
    // the phone empty.
    signOut();
    auto form = openForm();
    EXPECT_EQ(lastToast(), "亲,你还没有登录");
    EXPECT_EQ(form->linkTel()->text(), "");
    // Tapping the plus slot signed out opens neither the source sheet nor any alert.
    ASSERT_TRUE(harness.tap(form->img(1)));
    EXPECT_FALSE(harness.findByText("从相册中选取")) << "no photo source sheet";
    EXPECT_FALSE(frontAlert());
    form->wareTitle()->setText("t");
    form->warePrice()->setText("1");
    // Publishing is stopped by the sign-in check with an alert, before any item post.
    publish(*form);
    auto alert = frontAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "亲，您还没有登录");
    EXPECT_TRUE(server.requestsTo(Flea::kUploadPath).empty());
}

}
