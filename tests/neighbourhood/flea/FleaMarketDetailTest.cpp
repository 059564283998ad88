/*
 * Drives the flea-market detail page against a stub server through the shared fixture. Each test
 * opens the page for an item id, waits until the request is answered and the picture has settled,
 * then checks labels, layout heights, the picture preview and dialling. Dialling is observed by
 * counting the URLs the application has opened, so a test expects no dialling when that count does
 * not grow. Failing pictures and a failing request are set up by replacing the stub's detail
 * handler before the page opens.
 */
#include "app/PXImagePickerViewController.h"
#include "neighbourhood/flea/FleaMarketDetailViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "tests/neighbourhood/FleaMarketFixture.h"

namespace {

using namespace fleatest;
using Detail = FleaMarketDetailViewController;
using Strings = std::vector<std::string>;

class FleaMarketDetail : public FleaMarketFixture {
protected:
    // The order id is set before show because the page asks for the detail only when it has an id
    // as it appears; the unloaded case sends nothing. The harness then runs until the picture has
    // settled, whether downloaded or replaced, and settle finishes pending work so the layout
    // heights are final.
    std::shared_ptr<Detail> open(const std::string& stId)
    {
        auto page = std::make_shared<Detail>();
        page->setOrderId(stId);
        show(page);
        harness.runUntil([&] { return page->pictureSettled(); });
        settle();
        return page;
    }

    // Counts every URL opened so far, so tests compare the count before and after a tap rather
    // than an absolute number.
    static size_t dialled() { return ui::Application::shared().openedURLs().size(); }
};

TEST_F(FleaMarketDetail, ShowsTheItemWithItsFirstPictureAtTheScreensWidth)
{
    auto page = open("st-7-01");
    auto request = server.lastRequestTo(Flea::kDetailPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    // The id is sent as the only query parameter, stId.
    EXPECT_EQ(params(*request), (Strings { "stId=st-7-01" }));
    EXPECT_EQ(page->title(), "物品详情");
    EXPECT_FALSE(page->tableView()->isHidden());
    EXPECT_EQ(page->waresTitle()->text(), "九成新自行车");
    EXPECT_EQ(page->waresPrice()->text(), "￥260.00");
    EXPECT_EQ(page->contact()->text(), "韩梅梅  13900139000");
    EXPECT_EQ(page->publishTime()->text(), "2026-11-20 09:30:00");
    EXPECT_EQ(page->address()->text(), "杭州市");
    EXPECT_EQ(page->surfaceLevel()->text(), "九成新");
    EXPECT_EQ(page->catagory()->text(), "童车");
    EXPECT_EQ(page->waresDesc()->text(), "买来骑了半年，车况良好，送车锁。");

    // The square demo picture at 375 points wide; the header grows by what the picture adds to 150 points.
    EXPECT_EQ(page->waresImgView()->image().size().width, 375);
    // For the square picture the height equals the 375 width, and the header adds a fixed 266 to
    // it.
    EXPECT_EQ(page->warePicHeight(), 375);
    EXPECT_EQ(page->headerView()->frame().height(), 375 + 266);

    // Tapping the picture pushes the image preview. It is popped without animation so the detail
    // is on top again before dialling.
    ASSERT_TRUE(harness.tap(page->waresImgButton()));
    auto preview = std::dynamic_pointer_cast<PXImagePickerViewController>(topScreen());
    ASSERT_TRUE(preview) << topClass();
    navigation->popViewController(false);
    settle();

    auto before = dialled();
    ASSERT_TRUE(harness.tap(page->dialButton()));
    ASSERT_EQ(dialled(), before + 1);
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel://13900139000");
}

TEST_F(FleaMarketDetail, AnItemWithoutPicturesOrDescriptionKeepsTheLayoutsSizes)
{
    auto page = open("st-7-03");
    EXPECT_FALSE(page->tableView()->isHidden());
    // With no picture the header keeps HeaderHeight and the image keeps the default image. The
    // description height stays 20, the footer stays 97, and tapping the picture pushes nothing.
    EXPECT_EQ(page->headerView()->frame().height(), Detail::HeaderHeight);
    EXPECT_EQ(page->waresImgView()->image().name(), "DefaultImg") << "no download";
    EXPECT_EQ(page->waresDescHight(), 20);
    EXPECT_EQ(page->footerView()->frame().height(), 97);
    ASSERT_TRUE(harness.tap(page->waresImgButton()));
    EXPECT_EQ(topScreen(), page) << "nothing to preview";
}

TEST_F(FleaMarketDetail, PicturesThatCannotBeLoadedShowThePlaceholder)
{
    // Each case lists a picture the page cannot show first and an address on port 1 second. The
    // page uses the first picture, so every case must end with the placeholder and the default
    // header height.
    const std::pair<const char*, std::string> cases[] {
        { "not a web address", "file:///etc/passwd" },
        { "a missing file", server.baseURL() + "files/flea/none.jpg" },
        { "not a picture", server.baseURL() + "kvtapp/rest/secondhandTradingInfo/tradingList" },
    };
    for (auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        auto body = "<root><trading><title>坏图</title><picture>" + picture + ",http://127.0.0.1:1/x.jpg</picture>"
            + "</trading></root>";
        // The handler captures body by value because it stays registered after this iteration ends
        // and its local body is gone.
        server.handle(Flea::kDetailPath, [body](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = body;
            return reply;
        });
        auto page = open("any");
        EXPECT_FALSE(page->tableView()->isHidden());
        EXPECT_EQ(page->waresImgView()->image().name(), Detail::PicturePlaceholder);
        EXPECT_EQ(page->headerView()->frame().height(), Detail::HeaderHeight);
        // Popping back to the root lets the next case open a fresh page on top.
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(FleaMarketDetail, DiallingNeedsALoadedItemWithADialableNumber)
{
    // A page shown without an id sends no request, keeps the table hidden and does nothing on the
    // dial handler.
    auto unloaded = std::make_shared<Detail>();
    show(unloaded);
    EXPECT_TRUE(server.requestsTo(Flea::kDetailPath).empty()) << "no id, no request";
    EXPECT_TRUE(unloaded->tableView()->isHidden());
    auto before = dialled();
    unloaded->dialBtnClickHandler();
    EXPECT_EQ(dialled(), before);
    navigation->popToRootViewController(false);

    for (auto phone : { "", "1380;013", "13800138000\nx" }) {
        // Each item id is built from the phone's length, 0, 8 and 13, so the three items get
        // distinct ids. None of the three numbers may open a URL.
        auto odd = item(std::string("phone-") + std::to_string(std::string(phone).size()), "电话");
        odd.phone = phone;
        flea().addItem(odd);
        auto page = open(odd.stId);
        page->dialBtnClickHandler();
        EXPECT_EQ(dialled(), before) << "no bare or unsafe tel:// for \"" << phone << "\"";
        navigation->popToRootViewController(false);
        settle();
    }
}

TEST_F(FleaMarketDetail, AFailedRequestLeavesTheTableHidden)
{
    // A 500 reply shows the service failure toast, leaves the table hidden and leaves the page
    // without an item.
    server.handle(Flea::kDetailPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500 }; });
    auto page = open("st-7-01");
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_TRUE(page->tableView()->isHidden());
    EXPECT_FALSE(page->wareDetail());
}

}
