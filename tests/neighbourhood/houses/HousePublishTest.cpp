/*
 * Tests publishing a house listing, screen by screen: the weekday and hour pickers that report
 * their text to a delegate, the description editor, the building info form that builds the upload
 * parameters, photo picking, and the list of the resident's own listings with paging, deleting and
 * opening rows. The HousePublish fixture drives each screen the way a resident would. It finds
 * cells on screen, types through the harness and presses sheet and alert buttons, then reads back
 * what the test server recorded or what the house module now stores. Tests swap in per-path server
 * handlers, some of them delayed, to produce failures, double taps and late replies. settle() lets
 * pending work finish before each check.
 */
#include "neighbourhood/houses/publish/HousesDescriptionViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingsTableViewCell.h"
#include "neighbourhood/houses/publish/HousesServicesSentInfoViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseDescViewController.h"
#include "neighbourhood/houses/viewingtimes/HouseLookTimeDateViewController.h"
#include "neighbourhood/houses/viewingtimes/HousesLookTimeViewController.h"
#include "platform/media/ImagePickerController.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "server/HouseService.h"
#include "tests/app/PhotoFixtures.h"
#include "tests/neighbourhood/FleaMarketFixture.h"
#include "tests/render/Pixels.h"

#include <algorithm>
#include <map>

namespace {

using namespace fleatest;
using Form = HousesServicesBuildingInfoViewController;
using List = HousesServicesSentInfoViewController;
using Strings = std::vector<std::string>;

// Request paths the tests match recorded requests and handlers against. If they differ from the
// paths the screens call, lastRequestTo finds nothing and sent() returns an empty map.
constexpr const char* kUploadPath = "kvtapp/rest/houseInfo/uploadHouseInfo";
constexpr const char* kDetailPath = "kvtapp/rest/houseInfo/houseDetail";
constexpr const char* kReleasedPath = "kvtapp/rest/houseInfo/releasedHouseList";
constexpr const char* kDeletePath = "kvtapp/rest/houseInfo/deleteRecord";

// Collects every text delivered through either delegate, in arrival order. A test can then check
// both that a callback came and that it came exactly once.
class HouseHandBack : public HousesLookTimeDelegate, public HouseLookTimeDateDelegate {
public:
    void selHousesLookTime(const std::string& text) override { heard.push_back(text); }
    void selHouseLookTimeDate(const std::string& text) override { heard.push_back(text); }
    Strings heard;
};

class HousePublish : public FleaMarketFixture {
protected:
    // The hour sheets hold more buttons than the screen: a button is pressed wherever it sits.
    bool pressSheetButton(const std::string& title)
    {
        // Only the last sheet found is searched. With no sheet, or no button with that title,
        // false is returned so the caller's ASSERT_TRUE fails the test.
        auto sheets = harness.findAll<ui::ActionSheet>();
        if (sheets.empty())
            return false;
        auto& sheet = sheets.back();
        // Titles must match exactly, so hours below ten are passed with their leading space, as in
        // " 9:00".
        for (int index = 0; index < sheet->numberOfButtons(); ++index) {
            if (sheet->buttonTitleAtIndex(index) == title) {
                // Sending the action straight to the button reaches buttons scrolled out of the
                // sheet's view, which a tap at a screen point would miss.
                sheet->buttonAtIndex(index)->sendActions(ui::ControlEvent::TouchUpInside);
                return true;
            }
        }
        return false;
    }

    // The house module behind the test server. Tests seed listings into it and read stored records
    // back from it.
    operatorstub::HouseService& houses() { return services->module<operatorstub::HouseService>(); }

    // An empty recordId opens a new listing and a non-empty one opens edit mode. Requests are
    // cleared after the screen loads, so later request counts see only what the test itself
    // triggers.
    std::shared_ptr<Form> openForm(const std::string& recordId = {})
    {
        auto form = std::make_shared<Form>();
        form->setRecordId(recordId);
        show(form);
        server.clearRequests();
        return form;
    }

    // The text field of a row, found through its cell on screen.
    std::shared_ptr<ui::TextField> field(Form& form, int section, int row)
    {
        // The table builds cells only for visible rows, so an off-screen row has no cell until it
        // is scrolled to and laid out. If it is still missing, nullptr makes typeInto's
        // ASSERT_TRUE fail.
        auto cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
            form.table()->cellForRowAtIndexPath({ section, row }));
        if (!cell) {
            form.table()->scrollToRowAtIndexPath({ section, row }, ui::TableViewScrollPosition::Middle, false);
            window->layoutIfNeeded();
            cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
                form.table()->cellForRowAtIndexPath({ section, row }));
        }
        return cell ? cell->inPutText() : nullptr;
    }

    // Types a new text into a row as the resident does, leaving the field when asked.
    void typeInto(Form& form, int section, int row, const std::string& text, bool leave = true)
    {
        auto input = field(form, section, row);
        ASSERT_TRUE(input);
        // Emptying the field first makes the typed text replace any earlier value instead of
        // adding to it.
        input->setText("");
        ASSERT_TRUE(input->becomeFirstResponder());
        ASSERT_TRUE(harness.type(text));
        // With leave false the field keeps focus, which lets a test check that submitting picks up
        // text still being edited.
        if (leave)
            input->resignFirstResponder();
    }

    void pick(Form& form, const ui::Image& image)
    {
        // The photo goes through the camera button, the album choice in the source alert, and then
        // the presented picker. settle() after each step lets the presentation and the upload
        // finish.
        form.clickCamera();
        ASSERT_TRUE(harness.pressAlertButton("从相册中选取"));
        settle();
        auto picker = std::dynamic_pointer_cast<media::ImagePickerController>(form.presentedViewController());
        ASSERT_TRUE(picker);
        picker->pick(image);
        settle();
    }

    // Parameters of the last upload request only, or an empty map if none was sent. If a key
    // repeats, the later value wins.
    std::map<std::string, std::string> sent() const
    {
        std::map<std::string, std::string> pairs;
        if (auto request = server.lastRequestTo(kUploadPath)) {
            for (auto& [key, value] : request->params)
                pairs[key] = value;
        }
        return pairs;
    }

    // Listings of resident 1001 of one kind, as many as asked.
    void seedOwn(const std::string& recordType, int count, const std::string& state = "1")
    {
        // Ids run from R<type>-1, so seedOwn("2", 7) makes R2-1 to R2-7. setHouses replaces the
        // module's whole set, so earlier seeds are gone.
        std::vector<operatorstub::HouseService::Item> made;
        for (int n = 1; n <= count; ++n)
            made.push_back({ { "recordId", "R" + recordType + "-" + std::to_string(n) }, { "releaseUserId", "1001" },
                { "recordType", recordType }, { "projectName", "阳光花园" }, { "price", "100" }, { "state", state } });
        houses().setHouses(made);
    }

    static Strings ids(const List& list)
    {
        Strings shown;
        // A listing without a recordId shows as an empty string, so the vector's length still
        // counts every row.
        for (auto& house : list.curListArray())
            shown.push_back(house.recordId.value_or(""));
        return shown;
    }
};

TEST_F(HousePublish, WeekdaysAreJoinedInTheOrderChosen)
{
    struct Case {
        std::vector<int> taps;
        std::string text;
    };
    // Each tap toggles a weekday row, and the chosen days follow the prefix in tap order. Taps 2,0
    // give 星期三 then 一. A row tapped twice drops out, so 0,2,0 leaves only 星期三. No taps, or
    // out-of-range rows 7 and -1, leave just the prefix.
    for (auto& [taps, text] : std::vector<Case> { { {}, "星期" }, { { 2, 0 }, "星期三 一 " }, { { 6, 0 }, "星期日 一 " },
             { { 0, 2, 0 }, "星期三 " }, { { 7, -1 }, "星期" } }) {
        // A fresh page and listener per case, so no selection or heard text carries over between
        // cases.
        auto page = show(std::make_shared<HouseLookTimeDateViewController>());
        auto listener = std::make_shared<HouseHandBack>();
        page->setDelegate(listener);
        for (int row : taps)
            page->toggleRow(row);
        page->navBarRightItemClick();
        settle();
        EXPECT_EQ(listener->heard, Strings { text });
        // The page leaves the screen after the right bar item even when nothing was chosen.
        EXPECT_NE(topScreen(), page);
    }
}

TEST_F(HousePublish, ViewingTimeJoinsOnlyWhatWasChosen)
{
    auto page = show(std::make_shared<HousesLookTimeViewController>());
    auto listener = std::make_shared<HouseHandBack>();
    page->setDelegate(listener);
    // hourText(n) gives hour n+1 padded to five characters: 8 gives " 9:00" and 23 gives "24:00".
    EXPECT_EQ(HousesLookTimeViewController::hourText(8), " 9:00");
    EXPECT_EQ(HousesLookTimeViewController::hourText(23), "24:00");

    page->clickOk();
    EXPECT_TRUE(listener->heard.empty()) << "nothing chosen: nothing happens";
    EXPECT_EQ(topScreen(), page);

    page->clickStartTimeSel();
    // Cancelling the hour sheet leaves the start label on its prompt.
    ASSERT_TRUE(harness.pressAlertButton("取消"));
    EXPECT_EQ(page->timeStartLabel()->text(), HousesLookTimeViewController::StartPrompt);
    page->clickStartTimeSel();
    ASSERT_TRUE(pressSheetButton("10:00"));
    // The weekday part is set by calling the date delegate method directly, instead of opening the
    // weekday page.
    page->selHouseLookTimeDate("星期一 ");
    // Weekday text, a space, then the start hour: "星期一 " + " " + "10:00". The dash and end hour
    // come only once an end is chosen.
    EXPECT_EQ(page->composedText(), "星期一  10:00") << "no end: no dash";
    page->clickEndTimeSel();
    // 9:00 comes before the 10:00 start, so the next OK must send nothing and keep the page.
    ASSERT_TRUE(pressSheetButton(" 9:00"));
    page->clickOk();
    settle();
    EXPECT_TRUE(listener->heard.empty()) << "an end before the start is refused";
    EXPECT_EQ(topScreen(), page);
    page->clickEndTimeSel();
    ASSERT_TRUE(pressSheetButton("11:00"));
    page->clickOk();
    settle();
    // Expected result: weekday, start and end joined as "星期一  10:00-11:00", delivered once.
    EXPECT_EQ(listener->heard, Strings { "星期一  10:00-11:00" });
}

TEST_F(HousePublish, DescriptionsKeepTypedTextsAndStartFromTheForms)
{
    auto page = std::make_shared<HousesDescriptionViewController>();
    // The empty second entry makes row 1 show its example text from detailDesc instead of a value.
    page->setDescriptions({ "1990年", "", "朝南" });
    Strings handed;
    page->selecHouseDescriptBlock = [&handed](const Strings& texts) { handed = texts; };
    show(page);
    auto cellAt = [&](int row) {
        return std::dynamic_pointer_cast<HousesDescriptionTableViewCell>(page->table()->cellForRowAtIndexPath({ 0, row }));
    };
    ASSERT_TRUE(cellAt(0));
    EXPECT_EQ(cellAt(0)->detail()->text(), "1990年");
    EXPECT_EQ(cellAt(1)->detail()->text(), HousesDescriptionViewController::detailDesc[1].second);

    // The example goes when editing begins; a typed text stays, also after the row is shown again.
    ASSERT_TRUE(cellAt(1)->detail()->becomeFirstResponder());
    // The example text is cleared as soon as editing begins, so it never ends up inside the typed
    // value.
    EXPECT_EQ(cellAt(1)->detail()->text(), "");
    ASSERT_TRUE(harness.type("满五唯一"));
    // Typed text reaches data() at once, before the field resigns.
    EXPECT_EQ(page->data()[1], "满五唯一");
    cellAt(1)->detail()->resignFirstResponder();
    // Reloading rebuilds the cells. Finding the typed text again afterwards shows it is kept in
    // data(), not only in the old cell.
    page->table()->reloadData();
    window->layoutIfNeeded();
    ASSERT_TRUE(cellAt(0) && cellAt(0)->detail()->becomeFirstResponder());
    EXPECT_EQ(cellAt(0)->detail()->text(), "1990年");
    auto second = cellAt(1);
    ASSERT_TRUE(second && second->detail()->becomeFirstResponder());
    EXPECT_EQ(second->detail()->text(), "满五唯一");

    page->clickOK();
    settle();
    // The handed-back list always has six entries in row order, with unset rows empty.
    EXPECT_EQ(handed, (Strings { "1990年", "满五唯一", "朝南", "", "", "" }));
}

TEST_F(HousePublish, ALongDescriptionStaysInItsBoxWhileTypedAndTheRowGrowsAfter)
{
    auto page = std::make_shared<HousesDescriptionViewController>();
    show(page);
    auto cellAt = [&](int row) {
        return std::dynamic_pointer_cast<HousesDescriptionTableViewCell>(
            page->table()->cellForRowAtIndexPath({ 0, row }));
    };
    auto cell = cellAt(0);
    ASSERT_TRUE(cell && cell->detail()->becomeFirstResponder());
    // Animations are finished before measuring, so the frame and the pixels compared are the
    // settled ones.
    ui::View::finishAllAnimations();
    window->layoutIfNeeded();
    auto box = cell->detail()->frame();
    auto next = cellAt(1);
    ASSERT_TRUE(next);
    // The next row, label and text area, as it is painted before the typing.
    auto nextRow = next->convertRectToView(next->bounds(), nullptr);
    auto before = render::snapshot(*window);

    std::string text;
    // Eight repeats of one sentence give text far taller than the box, which forces scrolling
    // inside it.
    for (int line = 0; line < 8; ++line)
        text += "南北通透，采光充足，视野开阔。";
    ASSERT_TRUE(harness.type(text));
    window->layoutIfNeeded();
    auto typing = render::snapshot(*window);
    harness.snapshot("house-descriptions-typing");
    EXPECT_EQ(cell->detail()->frame(), box) << "the area keeps its box while typed into";
    EXPECT_GT(cell->detail()->contentOffset().y, 0) << "and scrolls to the caret";
    // Counts pixels in the next row's rectangle that differ between the two snapshots. Any change
    // would mean text overflowed into that row.
    int changed = 0;
    pixels::forEach(
        typing, nextRow, [&](int x, int y) { changed += pixels::at(typing, x, y) != pixels::at(before, x, y); });
    EXPECT_EQ(changed, 0) << "nothing of the typed text runs over the next row";
    // The text shows in the box, down to its last line where the caret is.
    auto area = cell->detail()->convertRectToView(cell->detail()->bounds(), nullptr);
    int inBox = 0;
    pixels::forEach(typing, area, [&](int x, int y) { inBox += pixels::at(typing, x, y) != pixels::at(before, x, y); });
    // More than 200 changed pixels inside the area shows the typed text is actually drawn there.
    EXPECT_GT(inBox, 200);

    // Once the typing is over the row takes the text's height and the rows below move down.
    cell->detail()->resignFirstResponder();
    settle();
    window->layoutIfNeeded();
    // The cell is fetched again because the row may have been rebuilt after editing ended.
    cell = cellAt(0);
    ASSERT_TRUE(cell);
    EXPECT_DOUBLE_EQ(cell->detail()->frame().height(), HousesDescriptionTableViewCell::getInputHeight(text));
    EXPECT_GT(cell->detail()->frame().height(), box.height());
    auto below = cellAt(1);
    ASSERT_TRUE(below);
    // The row below must start at least one full computed cell height under the grown row's top.
    EXPECT_GE(
        below->frame().minY(), cell->frame().minY() + HousesDescriptionTableViewCell::getCellHeightByString(text));
}

TEST_F(HousePublish, KindDecidesTypesAndPropertyKeys)
{
    auto form = openForm();
    // Two property options exist. Index 1 is later expected to be sent as "PR2", but only when
    // selling.
    ASSERT_EQ(form->selectorArray(Form::Property).size(), 2u);
    form->choose(Form::Property, 1);
    // Indexes 99 and -7 are both out of range, so the selection stays -1 and roomType is sent
    // empty.
    form->choose(Form::RoomType, 99);
    form->choose(Form::RoomType, -7);
    EXPECT_EQ(form->selected(Form::RoomType), -1) << "an index out of range chooses nothing";
    struct Case {
        void (Form::*click)();
        std::string recordType, priceType;
        bool property;
        int rows;
    };
    // Sell sends type 2 and price type 2 with a property key over 13 rows. Short rent sends 1 and
    // 1, long rent sends 0 and 2, both over 11 rows and without property. Selling again last
    // checks that the earlier property choice comes back.
    for (auto& [click, recordType, priceType, property, rows] : std::vector<Case> {
             { &Form::clickSell, "2", "2", true, 13 }, { &Form::clickShortRent, "1", "1", false, 11 },
             { &Form::clickLongRent, "0", "2", false, 11 }, { &Form::clickSell, "2", "2", true, 13 } }) {
        ((*form).*click)();
        auto parameters = form->commitParameters();
        // The map collapses repeated keys, so the entry count is checked on the vector itself.
        std::map<std::string, std::string> keyed(parameters.begin(), parameters.end());
        EXPECT_EQ(keyed["recordType"], recordType);
        EXPECT_EQ(keyed["priceType"], priceType);
        EXPECT_EQ(parameters.size(), property ? 30u : 28u) << "29 or 27 keys and the sender";
        EXPECT_EQ(keyed.count("property") ? keyed["property"] : "(none)", property ? "PR2" : "(none)");
        EXPECT_EQ(keyed["roomType"], "");
        EXPECT_EQ(keyed["bulidingYears"], "");
        EXPECT_EQ(form->rowCount(0), rows);
    }
}

TEST_F(HousePublish, SubmitSendsTheTextBeingTypedOnceAndKeepsTheFormOnRefusal)
{
    auto form = openForm();
    typeInto(*form, 1, 0, "李雷");
    typeInto(*form, 1, 1, "13800138000");
    typeInto(*form, 0, 0, "临街一居室");
    typeInto(*form, 0, 1, "1500");
    typeInto(*form, 0, 3, "30");
    typeInto(*form, 0, 4, "12", false);
    // The 200 ms delay keeps the first submit in flight, so the second clickCommit arrives while
    // it is still sending.
    server.handle(kUploadPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/xml;charset=UTF-8", "<string>0</string>", std::chrono::milliseconds(200) };
    });
    form->clickCommit();
    form->clickCommit();
    settle();
    EXPECT_EQ(server.requestsTo(kUploadPath).size(), 1u) << "a second tap while sending sends nothing";
    EXPECT_EQ(sent()["totalFloors"], "30");
    EXPECT_EQ(sent()["floor"], "12") << "the field still being edited";
    EXPECT_EQ(topScreen(), form) << "a refusal keeps the form";
    // A reply body of 0 is expected to count as a refusal: the form stays, a failure toast shows,
    // the typed floor is kept and submitting is cleared.
    EXPECT_EQ(lastToast(), "提交失败");
    EXPECT_EQ(form->sec1Data()[4], "12");
    EXPECT_FALSE(form->submitting());
}

TEST_F(HousePublish, EditModeLoadsKindOptionsAndDescriptions)
{
    // H006 is expected to load as a short-rent listing, filling the texts, option rows and
    // descriptions from the detail reply.
    auto form = openForm("H006");
    EXPECT_TRUE(form->loaded());
    EXPECT_EQ(form->kind(), Form::Kind::ShortRent);
    EXPECT_EQ(form->uuidStr(), "5f2c1e0a-6b1d-4c1e-9a7e-000000000006");
    EXPECT_EQ(form->sec1Data()[0], "阳光花园一居室周租");
    EXPECT_EQ(form->sec2Data()[2], "星期六 日  9:00-18:00");
    // The last entry of an option row is the chosen name shown to the resident.
    EXPECT_EQ(form->rowData(0, 7), (Strings { "户型", "0", "请选择户型", "一室一厅" }));
    EXPECT_EQ(form->rowData(0, 8), (Strings { "朝向", "0", "请选择朝向", "朝南" }));
    EXPECT_EQ(form->descDetail(), (Strings { "00", "家电齐全。", "朝南，采光好。", "", "", "" }));
    EXPECT_EQ(form->address()->text(), "文一路100号");

    typeInto(*form, 0, 1, "130");
    form->clickCommit();
    settle();
    // Only the price was retyped. The stored record must keep the kind and descriptions, and store
    // the room type as its code RT1 while the form shows the name.
    auto stored = houses().house("H006");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at("price"), "130");
    EXPECT_EQ(stored->at("recordType"), "1") << "the kind stays";
    EXPECT_EQ(stored->at("houseLighting"), "朝南，采光好。") << "the descriptions stay";
    EXPECT_EQ(stored->at("roomType"), "RT1");
    EXPECT_EQ(sent()["userId"], "1001");
    EXPECT_NE(topScreen(), form);
}

TEST_F(HousePublish, AnEditWhoseListingDidNotLoadSendsNothing)
{
    // Every detail request fails, so the edit form never finishes loading.
    server.handle(kDetailPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
    auto form = openForm("H006");
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_FALSE(form->loaded());
    // Both the submit button and the camera button must do nothing while the listing is unloaded.
    form->clickCommit();
    form->clickCamera();
    settle();
    EXPECT_TRUE(server.requestsTo(kUploadPath).empty());
    EXPECT_FALSE(harness.findByText("从相册中选取")) << "no photo source sheet";
    EXPECT_EQ(lastToast(), "房屋信息尚未加载");
    // The stored listing still has its original title, so nothing was overwritten.
    EXPECT_EQ(houses().house("H006")->at("title"), "阳光花园一居室周租");
}

TEST_F(HousePublish, PhotosRegisterUnderTheListingAndAFailedOneFreesItsSlot)
{
    auto form = openForm();
    pick(*form, phototest::quarteredPhoto(40, 30));
    EXPECT_EQ(form->picCount(), 1);
    auto registered = server.requestsTo(kRegisterPath);
    ASSERT_EQ(registered.size(), 1u);
    // Each photo is registered under the form's uuid as its orderId.
    EXPECT_EQ(registered[0].param("orderId"), form->uuidStr());

    // The next upload to the file servlet is made to fail.
    server.script(kServletPath, operatorstub::Reply { 500 });
    pick(*form, phototest::quarteredPhoto(50, 30));
    EXPECT_EQ(lastToast(), "文件服务器连接失败,请检查后重试");
    EXPECT_EQ(form->picCount(), 1) << "the failed photo left its slot";
    // The slot the failed photo took shows the plus icon again, so it can be reused.
    EXPECT_FALSE(form->img(2)->isHidden());
    EXPECT_EQ(form->img(2)->image().name(), "PlusIconNor") << "the camera is back in that slot";
    EXPECT_EQ(server.requestsTo(kRegisterPath).size(), 1u);
}

TEST_F(HousePublish, MyListingsPageByKindAndDropLateReplies)
{
    seedOwn("0", 10);
    auto list = show(std::make_shared<List>());
    EXPECT_EQ(list->curListArray().size(), 10u);
    EXPECT_NE(list->loadMoreFooter()->state(), ui::LoadMoreFooter::State::NoMoreData);
    // Ten seeded listings fill exactly one page of ten, so the footer must still offer more.
    EXPECT_EQ(server.lastRequestTo(kReleasedPath)->param("pageSize"), "10");

    // A failed second page keeps the rows, and the next load-more asks for that page again.
    auto& module = houses();
    // Only page 2 fails. Every other page goes to the module as usual.
    server.handle(kReleasedPath, [&module](const operatorstub::RecordedRequest& request) {
        if (request.param("pageNum") == "2")
            return operatorstub::Reply { 500 };
        return module.releasedHouseList(request);
    });
    // Each attempt asks again for page 2, so the count reaches attempt+1, while the ten shown rows
    // stay.
    for (int attempt = 0; attempt < 2; ++attempt) {
        list->loadMore();
        settle();
        auto requests = server.requestsTo(kReleasedPath);
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](auto& each) { return each.param("pageNum") == "2"; }),
            attempt + 1);
        EXPECT_EQ(list->curListArray().size(), 10u);
        EXPECT_EQ(lastToast(), kServiceFailureText);
    }

    // A slow reply for short rent arrives after sale was chosen: it is dropped.
    seedOwn("2", 7);
    server.handle(kReleasedPath, [&module](const operatorstub::RecordedRequest& request) {
        if (request.param("recordType") != "1")
            return module.releasedHouseList(request);
        // The short-rent reply is delayed 300 ms and carries a single LATE record that must never
        // appear.
        return operatorstub::Reply { 200, "text/xml;charset=UTF-8",
            "<list><house><recordId>LATE</recordId></house></list>", std::chrono::milliseconds(300) };
    });
    // Switching to sale before that reply arrives makes the short-rent reply stale, so the list
    // must show only the seven sale rows.
    list->clickShortRent();
    list->clickSell();
    settle();
    EXPECT_EQ(list->recordType(), "2");
    EXPECT_EQ(ids(*list).size(), 7u);
    EXPECT_EQ(ids(*list).front(), "R2-1");
    EXPECT_EQ(list->loadMoreFooter()->state(), ui::LoadMoreFooter::State::NoMoreData);
    auto before = server.requestsTo(kReleasedPath).size();
    list->loadMore();
    // Seven rows is less than a page of ten, so the footer reports no more data and loadMore sends
    // nothing.
    EXPECT_EQ(server.requestsTo(kReleasedPath).size(), before) << "7 is not a full page";
}

TEST_F(HousePublish, DeletingRemovesTheListingByIdAndAForeignOneStays)
{
    seedOwn("0", 3);
    auto list = show(std::make_shared<List>());
    ASSERT_EQ(ids(*list), (Strings { "R0-1", "R0-2", "R0-3" }));
    auto& module = houses();
    server.handle(kDeletePath, [&module](const operatorstub::RecordedRequest& request) {
        auto reply = module.deleteRecord(request);
        // The 200 ms delay lets the list change and refresh before the delete reply arrives.
        reply.delay = std::chrono::milliseconds(200);
        return reply;
    });
    list->deleteRow(1);
    // The list changes before the reply: the row that goes is still R0-2.
    houses().setHouses({ { { "recordId", "R0-0" }, { "releaseUserId", "1001" }, { "recordType", "0" } },
        { { "recordId", "R0-1" }, { "releaseUserId", "1001" }, { "recordType", "0" } },
        { { "recordId", "R0-2" }, { "releaseUserId", "1001" }, { "recordType", "0" } } });
    list->refresh();
    settle();
    EXPECT_EQ(server.lastRequestTo(kDeletePath)->param("userId"), "1001");
    // The delete went by record id: R0-2 is removed even though it now sits at row 2.
    EXPECT_EQ(ids(*list), (Strings { "R0-0", "R0-1" }));

    // Somebody else's listing: the stand-in refuses, the row stays and the refusal is said.
    houses().setHouses({ { { "recordId", "X1" }, { "releaseUserId", "1001" }, { "recordType", "0" } } });
    list->refresh();
    settle();
    houses().setHouses({ { { "recordId", "X1" }, { "releaseUserId", "2002" }, { "recordType", "0" } } });
    clearToast();
    list->deleteRow(0);
    // Row 5 is past the single row. The expectations show the list unchanged.
    list->deleteRow(5);
    settle();
    EXPECT_EQ(ids(*list), Strings { "X1" });
    EXPECT_EQ(lastToast(), "删除失败，请稍后重试");
}

TEST_F(HousePublish, ARowOpensTheFormWhileWaitingAndTheDetailOtherwise)
{
    // W is waiting (state 0), P has state 2, N has no state and a "null" price.
    houses().setHouses({ { { "recordId", "W" }, { "releaseUserId", "1001" }, { "recordType", "0" }, { "state", "0" } },
        { { "recordId", "P" }, { "releaseUserId", "1001" }, { "recordType", "0" }, { "state", "2" } },
        { { "recordId", "N" }, { "releaseUserId", "1001" }, { "recordType", "0" }, { "price", "null" } } });
    auto list = show(std::make_shared<List>());
    ASSERT_EQ(list->curListArray().size(), 3u);
    struct Case {
        int row;
        std::string page;
    };
    // A waiting listing opens the editable form. Other states, and a missing state, open the
    // detail page.
    for (auto& [row, page] : std::vector<Case> { { 0, "HousesServicesBuildingInfoViewController" },
             { 1, "HousesServicesHouseDescViewController" }, { 2, "HousesServicesHouseDescViewController" } }) {
        list->selectRow(row);
        settle();
        EXPECT_EQ(topClass(), page) << row;
        // Popping back without animation puts the list on top again before the next row is
        // selected.
        navigation->popToViewController(list.get(), false);
        settle();
    }
    auto cell = std::dynamic_pointer_cast<HousesServicesBuildingsTableViewCell>(
        list->sendInfoTableView()->cellForRowAtIndexPath({ 0, 2 }));
    ASSERT_TRUE(cell);
    // A price of "null" shows the no-quote text, and the certificate label is hidden.
    EXPECT_EQ(cell->amountLabel()->text(), "暂无报价");
    EXPECT_TRUE(cell->certLabel()->isHidden());
    harness.snapshot("house-my-listings");
}

}
