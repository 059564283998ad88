/*
 * Tests for the neighbourhood business pages, run against the operator's business and home data:
 * the seller list, a seller's detail with its stars, tags and spend, and the map, phone and
 * web-page actions. The review list's paging, masking and stale replies are covered, and so is
 * writing a review. Tests set sellers and reviews in the service modules, open a page, settle, and
 * then read the page's views, the pushed page, the last toast and the requests the server
 * recorded. Some tests install a failing or delayed handler on a path to drive the page's error
 * handling and reply ordering.
 */
#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "app/WebViewController.h"
#include "neighbourhood/MapPageViewController.h"
#include "neighbourhood/business/BusinessDetailViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateEditViewController.h"
#include "neighbourhood/business/BusinessUserEvaluateTableViewCell.h"
#include "neighbourhood/business/BusinessUserEvaluateViewController.h"
#include "neighbourhood/business/SurroundBusinessTableViewCell.h"
#include "neighbourhood/business/SurroundBusinessViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "tests/neighbourhood/BusinessPageFixture.h"

#include <atomic>

namespace {

using namespace businesstest;

// Keys in extra override or add to the defaults. For example, seller("S1", {{"score","3.5"}})
// keeps the address, coordinates and phone but scores 3.5.
Record seller(const std::string& id, Record extra = {})
{
    Record record { { "businessId", id }, { "businessName", "店" + id }, { "address", "南门12号" },
        { "latitude", "30.2741" }, { "longitude", "120.1551" }, { "phone", "0571-88886666" },
        { "description", "seller/" + id + ".html" }, { "score", "4" } };
    for (auto& [key, value] : extra)
        record[key] = value;
    return record;
}

// Only the name and the text vary; the other positional fields are fixed, so rows differ in just
// those two.
operatorstub::BusinessService::Review review(const std::string& name, const std::string& desc)
{
    return { "", name, "", "2026-12-01 10:00:00", "4", "30", desc, "", "" };
}

// Gives the lit share of a star bar as the foreground's width over the whole bar's width. For
// example, 3.5 of 5 stars gives 0.7.
double lit(const NHStarRatingView& stars)
{
    return stars.starForegroundView()->frame().width() / stars.frame().width();
}

class BusinessPages : public BusinessPageFixture {
protected:
    // Replaces project 7's sellers in the home service; pages opened after this read the new list
    // from the server.
    void setSellers(std::vector<Record> sellers)
    {
        auto project = homeService().project("7");
        project.sellers = std::move(sellers);
        homeService().setProject("7", project);
    }

    // The opener's record is set before the page shows. The detail request it makes may then
    // replace the record's fields with the server's own.
    std::shared_ptr<BusinessDetailViewController> openDetail(const Record& record)
    {
        auto page = std::make_shared<BusinessDetailViewController>();
        page->setBusinessModel(SurroundBusinessModel(record));
        show(page);
        return page;
    }

    std::shared_ptr<BusinessUserEvaluateViewController> openReviews(const std::string& sellerId)
    {
        auto page = std::make_shared<BusinessUserEvaluateViewController>();
        page->setSellerId(sellerId);
        show(page);
        return page;
    }
};

TEST_F(BusinessPages, ListShowsTheProjectsBusinessesAndOpensTheirDetail)
{
    setSellers({ seller("S1", { { "label", "生鲜|送货上门" }, { "score", "3.5" } }), seller("S2") });
    auto page = std::make_shared<SurroundBusinessViewController>();
    show(page);
    ASSERT_EQ(page->businessArray().size(), 2u);
    EXPECT_EQ(requestsTo(kSellerListPath).back().param("projectId"), "7");
    auto cell = std::static_pointer_cast<SurroundBusinessTableViewCell>(
        page->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_NEAR(lit(*cell->starView()), 0.7, 0.11) << "3.5 of 5 stars, as the bar rounds it";
    EXPECT_EQ(cell->labelView()->subviews().size(), 2u);
    EXPECT_LE(cell->storeNameWidth(), 375 - 187);
    harness.snapshot("business-list");

    auto pushed = pushedBy([&] { harness.tap(cell); });
    EXPECT_EQ(pushed, "BusinessDetailViewController");
    auto detail = std::static_pointer_cast<BusinessDetailViewController>(topScreen());
    EXPECT_EQ(detail->businessModel().businessId, "S1");
}

// The failing handler is installed only after the first load has filled the list, so the reload
// fails while one row is already on screen.
TEST_F(BusinessPages, ListFailureKeepsTheRowsAndSaysSo)
{
    setSellers({ seller("S1") });
    auto page = std::make_shared<SurroundBusinessViewController>();
    show(page);
    server.handle(kSellerListPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500, "text/plain", "down" }; });
    page->getDataFromServer();
    settle();
    EXPECT_EQ(page->businessArray().size(), 1u);
    EXPECT_EQ(lastToast(), kServiceFailureText);
}

// Stars round to whole stars out of 5, clamped to the bar. For example, 4.4 becomes 4 stars, a
// share of 0.8. 4.5 becomes 5 (1.0), 3.6 becomes 4 (0.8), and 0.4 becomes 0. The value 9 clamps to
// 1.0, and the unreadable "x" gives 0.
TEST_F(BusinessPages, DetailShowsTheServersRecordWithRoundedStars)
{
    struct Case {
        std::string score;
        double share;
    };
    for (auto& [score, share] : std::vector<Case> { { "4.4", 0.8 }, { "4.5", 1.0 }, { "0.4", 0 }, { "3.6", 0.8 },
             { "9", 1.0 }, { "x", 0 } }) {
        setSellers({ seller("S1", { { "score", score }, { "reviewNumber", "3" } }) });
        business().setReviews("S1", {});
        auto page = openDetail({ { "businessId", "S1" }, { "businessName", "旧名" } });
        // clang 14 cannot capture a structured binding in a lambda.
        const double expected = share;
        // The stars change only after the detail reply arrives, so the test waits up to 2s for the
        // expected share before asserting.
        harness.runUntil(
            [&] { return lit(*page->startView()) >= expected - 0.01 && lit(*page->startView()) <= expected + 0.01; },
            2s);
        EXPECT_NEAR(lit(*page->startView()), share, 0.01) << score;
        EXPECT_EQ(page->businessName()->text(), "店S1") << "the server's record replaces the opener's";
        EXPECT_EQ(page->userAssess()->text(), "用户评价(3条)");
    }
}

// An empty spend shows "￥0.0/人", while "35" shows unchanged. isVerified "1" shows the badge, and
// "a|b|c" gives three tag views.
TEST_F(BusinessPages, DetailFillsSpendBadgeAndTags)
{
    setSellers({ seller("S1", { { "perConsumption", "" }, { "isVerified", "1" }, { "label", "a|b|c" } }),
        seller("S2", { { "perConsumption", "35" } }) });
    auto page = openDetail({ { "businessId", "S1" } });
    EXPECT_EQ(page->perComsumption()->text(), "￥0.0/人");
    EXPECT_FALSE(page->vipBtn()->isHidden());
    EXPECT_EQ(page->labelView()->subviews().size(), 3u);
    harness.snapshot("business-detail");

    page = openDetail({ { "businessId", "S2" } });
    EXPECT_EQ(page->perComsumption()->text(), "￥35/人");
    EXPECT_TRUE(page->vipBtn()->isHidden()) << "a missing isVerified hides the badge";
}

// When the detail request fails, the name and the review count of 5 both come from the opener's
// record, and the page shows the service failure toast.
TEST_F(BusinessPages, DetailFailureKeepsTheOpenersRecord)
{
    server.handle(kSellerDetailPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500, "text/plain", "down" }; });
    auto page = openDetail({ { "businessId", "S1" }, { "businessName", "邻家" }, { "reviewNumber", "5" } });
    EXPECT_EQ(page->businessName()->text(), "邻家");
    EXPECT_EQ(page->userAssess()->text(), "用户评价(5条)");
    EXPECT_EQ(lastToast(), kServiceFailureText);
}

TEST_F(BusinessPages, AddressOpensTheMapOnlyWithAnAddressAndUsableCoordinates)
{
    struct Case {
        Record record;
        std::string toast;
    };
    // An empty list reply leaves the opener's record in place, so each case's record alone decides
    // the outcome. The cases test a missing or empty address, then a latitude that is empty,
    // missing, non-numeric or beyond 90, and a longitude below -180.
    server.handle(kSellerDetailPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 200, "text/xml", "<list/>" }; });
    for (auto& [record, toast] : std::vector<Case> {
             { { { "address", "" }, { "latitude", "30" }, { "longitude", "120" } }, "该商家没有地址信息" },
             { { { "latitude", "30" }, { "longitude", "120" } }, "该商家没有地址信息" },
             { { { "address", "南门" }, { "latitude", "" }, { "longitude", "120" } }, "该商家没有提供经纬度信息" },
             { { { "address", "南门" }, { "longitude", "120" } }, "该商家没有提供经纬度信息" },
             { { { "address", "南门" }, { "latitude", "abc" }, { "longitude", "120" } }, "该商家没有提供经纬度信息" },
             { { { "address", "南门" }, { "latitude", "95" }, { "longitude", "120" } }, "该商家没有提供经纬度信息" },
             { { { "address", "南门" }, { "latitude", "30" }, { "longitude", "-181" } }, "该商家没有提供经纬度信息" } }) {
        auto page = openDetail(record);
        // Clearing before each tap makes lastToast this case's own toast and not one left by
        // opening the page.
        clearToast();
        EXPECT_EQ(pushedBy([&] { page->clickAddress(); }), "") << toast;
        EXPECT_EQ(lastToast(), toast);
    }
    auto page = openDetail({ { "address", "南门12号" }, { "latitude", "30.2741" }, { "longitude", "120.1551" } });
    EXPECT_EQ(pushedBy([&] { page->clickAddress(); }), "MapPageViewController");
    auto map = std::static_pointer_cast<MapPageViewController>(topScreen());
    ASSERT_TRUE(map->addr());
    EXPECT_EQ(map->addressLabel()->text(), "南门12号");
    // The map prints each coordinate with six decimals, so 30.2741 shows as 30.274100.
    EXPECT_EQ(map->coordinateLabel()->text(), "30.274100, 120.155100");
    EXPECT_FALSE(map->pin()->isHidden());
    EXPECT_TRUE(map->emptyLabel()->isHidden());
    harness.snapshot("business-map");
}

// A map opened without an address or point hides its pin and shows its empty label.
TEST_F(BusinessPages, MapWithoutAPointShowsItsEmptyState)
{
    auto map = std::make_shared<MapPageViewController>();
    show(map);
    EXPECT_TRUE(map->pin()->isHidden());
    EXPECT_FALSE(map->emptyLabel()->isHidden());
    harness.snapshot("map-empty");
}

TEST_F(BusinessPages, PhoneAndWebPageActOnlyOnSafeValues)
{
    server.handle(kSellerDetailPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 200, "text/xml", "<list/>" }; });
    struct Case {
        std::string phone;
        bool dials;
    };
    // A dial is counted by the application's list of opened URLs growing by one. The empty value,
    // "1;rm" and "sms:1" open nothing.
    for (auto& [phone, dials] : std::vector<Case> { { "0571-88886666", true }, { "", false }, { "1;rm", false },
             { "sms:1", false } }) {
        auto page = openDetail({ { "phone", phone } });
        auto before = ui::Application::shared().openedURLs().size();
        page->clickTelno();
        EXPECT_EQ(ui::Application::shared().openedURLs().size(), before + (dials ? 1 : 0)) << phone;
    }
    struct PageCase {
        std::string descp;
        bool opens;
    };
    // Only a relative path opens the web page. An empty value, a scheme, a leading "//" and any
    // ".." segment push nothing.
    for (auto& [descp, opens] : std::vector<PageCase> { { "seller/S01.html", true }, { "", false },
             { "http://evil.example/x", false }, { "//evil.example/x", false }, { "seller/../../etc", false },
             { "javascript:alert(1)", false }, { "..", false } }) {
        auto page = openDetail({ { "description", descp } });
        EXPECT_EQ(pushedBy([&] { page->clickImageDetail(); }), opens ? "WebViewController" : "") << descp;
        if (opens) {
            auto web = std::static_pointer_cast<WebViewController>(topScreen());
            EXPECT_EQ(web->title(), "图文详情");
        }
    }
    // A record with an empty businessId pushes no review list.
    auto page = openDetail({ { "businessId", "" } });
    EXPECT_EQ(pushedBy([&] { page->clickUserEvaluate(); }), "") << "no business id, no evaluations";
}

// Thirteen reviews make a first page of 10 and a second of 3. A name keeps its first character
// followed by "**", and an empty name shows "****". An empty spend shows "￥0.0".
TEST_F(BusinessPages, EvaluationsPageByTenWithMaskedNames)
{
    std::vector<operatorstub::BusinessService::Review> reviews;
    for (int i = 1; i <= 13; ++i)
        reviews.push_back(review(i == 1 ? "王小明" : "", "第" + std::to_string(i) + "条"));
    reviews[1].perConsumption = "";
    business().setReviews("S9", reviews);
    auto page = openReviews("S9");
    ASSERT_EQ(page->reviewsData().size(), 10u);
    auto cell = std::static_pointer_cast<BusinessUserEvaluateTableViewCell>(
        page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0)));
    EXPECT_EQ(cell->userName()->text(), "王**");
    EXPECT_EQ(cell->priceLabel()->text(), "￥30");
    cell = std::static_pointer_cast<BusinessUserEvaluateTableViewCell>(
        page->table()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
    EXPECT_EQ(cell->userName()->text(), "****");
    EXPECT_EQ(cell->priceLabel()->text(), "￥0.0");
    harness.snapshot("business-reviews");

    page->loadMore();
    settle();
    EXPECT_EQ(page->reviewsData().size(), 13u);
    EXPECT_TRUE(page->table()->loadMoreFooter()->hasNoMoreData());
    // Page 2 returned 3 rows, fewer than 10, so the footer reports no more data and this load
    // sends no request. The recorded pages are therefore only 1/10 and 2/10.
    page->loadMore();
    settle();
    std::vector<std::string> asked;
    for (auto& request : requestsTo(kReviewsPath))
        asked.push_back(request.param("pageNum").value_or("") + "/" + request.param("perSize").value_or(""));
    EXPECT_EQ(asked, (std::vector<std::string> { "1/10", "2/10" })) << "a short list asks nothing more";
}

TEST_F(BusinessPages, AnOlderFirstPageReplyIsDropped)
{
    auto page = openReviews("S9");
    // Of two overlapping page-1 requests the first answers last, with what the list was before.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // The counter is shared with the handler by pointer and read atomically from the test. The
    // first call answers 600ms late with one row; the second answers at once with two.
    server.handle(kReviewsPath, [calls](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        if ((*calls)++ == 0) {
            reply.body = "<list><crmReview><submitName>甲</submitName><desc>旧</desc></crmReview></list>";
            reply.delay = 600ms;
        } else {
            reply.body = "<list><crmReview><desc>新</desc></crmReview><crmReview><desc>旧</desc></crmReview></list>";
        }
        return reply;
    });
    page->refresh();
    // The second refresh starts only after the first request reaches the server, so the two page-1
    // requests overlap.
    harness.runUntil([&] { return calls->load() == 1; }, 2s);
    page->refresh();
    harness.runUntil([&] { return page->reviewsData().size() == 2; }, 2s);
    // Settling lets the late one-row reply arrive. The list keeping two rows with "新" first shows
    // that reply was dropped.
    settle();
    ASSERT_EQ(page->reviewsData().size(), 2u);
    EXPECT_EQ(page->reviewsData().front().desc, "新");
}

TEST_F(BusinessPages, RowHeightsFollowTheText)
{
    // Text that fits one line gives the 91-point row.
    EXPECT_DOUBLE_EQ(BusinessUserEvaluateTableViewCell::heightForText("好"), 91);
    std::string longText(400, 'x');
    // Spaces every 10 characters let the 400-character text wrap over many lines.
    for (int i = 0; i < 40; ++i)
        longText[static_cast<size_t>(i * 10)] = ' ';
    auto tall = BusinessUserEvaluateTableViewCell::heightForText(longText);
    EXPECT_GT(tall, 91);
    auto textHeight = Common::labelDemandHeightWithText(
        longText, ui::Font::systemFont(15), ui::Size { BusinessUserEvaluateTableViewCell::textWidth(), 2000 });
    // A tall row is the label's height for the text at the system font, size 15, within the cell's
    // text width, plus 39 and 10.
    EXPECT_DOUBLE_EQ(tall, textHeight + 39 + 10);
}

// Opening the form needs a signed-in user; signed out, an alert shows and nothing is pushed. The
// form starts at score "0".
TEST_F(BusinessPages, WritingAReviewIsGatedAndValidated)
{
    auto list = openReviews("S01");
    signOut();
    EXPECT_EQ(pushedBy([&] { list->navBarRightItemClick(); }), "") << "signed out, the gate shows";
    EXPECT_EQ(alertMessage(), "亲，您还没有登录");
    harness.pressAlertButton("继续");
    signIn();
    EXPECT_EQ(pushedBy([&] { list->navBarRightItemClick(); }), "BusinessUserEvaluateEditViewController");
    auto edit = std::static_pointer_cast<BusinessUserEvaluateEditViewController>(topScreen());
    EXPECT_EQ(edit->sellerId(), "S01");
    EXPECT_EQ(edit->scoreText(), "0");

    // The spend may not start with "0".
    harness.tap(edit->personalConsumption());
    // A spend whose first character is "0" is refused, so the field stays empty until "10" is
    // typed.
    harness.type("0");
    EXPECT_EQ(edit->personalConsumption()->text(), "");
    harness.type("10");
    EXPECT_EQ(edit->personalConsumption()->text(), "10");

    clearToast();
    edit->navBarRightItemClick();
    settle();
    // The review view's placeholder counts as no text, so nothing is uploaded.
    EXPECT_EQ(lastToast(), "请填写评论和人均消费") << "the placeholder is no evaluation";
    EXPECT_TRUE(requestsTo(kUploadReviewPath).empty());

    harness.tap(edit->evaluationText());
    EXPECT_EQ(edit->evaluationText()->text(), "") << "the placeholder goes when editing begins";
    harness.type("很好吃");
    harness.snapshot("business-review-edit");

    // Signed out meanwhile: nothing is sent.
    signOut();
    edit->navBarRightItemClick();
    settle();
    EXPECT_TRUE(requestsTo(kUploadReviewPath).empty());
    harness.pressAlertButton("继续");

    signIn();
    auto reviewsBefore = business().reviewsOf("S01").size();
    edit->navBarRightItemClick();
    settle();
    // The upload carries the signed-in user, the untouched score 0 and the spend 10. After it, the
    // form pops and the list reloads page 1 with the new review at its front.
    auto sent = requestsTo(kUploadReviewPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("userId"), "1001");
    EXPECT_EQ(sent[0].param("score"), "0") << "untouched stars send 0";
    EXPECT_EQ(sent[0].param("perConsumption"), "10");
    EXPECT_EQ(business().reviewsOf("S01").size(), reviewsBefore + 1);
    EXPECT_EQ(topClass(), "BusinessUserEvaluateViewController") << "the form closes";
    EXPECT_EQ(list->reviewsData().front().desc, "很好吃") << "the list reloads page 1";
    EXPECT_EQ(SurroundBusinessReviewModel::maskedName(list->reviewsData().front().submitName), "李*");
}

// The service refuses the seller "NOPE", so the form stays open. Next, a 500 reply shows the
// service failure toast and the form also stays.
TEST_F(BusinessPages, ARefusedReviewKeepsTheForm)
{
    auto list = openReviews("S01");
    push([] {
        auto edit = std::make_shared<BusinessUserEvaluateEditViewController>();
        edit->setSellerId("NOPE");
        return edit;
    }());
    auto edit = std::static_pointer_cast<BusinessUserEvaluateEditViewController>(topScreen());
    harness.tap(edit->evaluationText());
    harness.type("好");
    harness.tap(edit->personalConsumption());
    harness.type("5");
    edit->navBarRightItemClick();
    settle();
    EXPECT_EQ(topClass(), "BusinessUserEvaluateEditViewController");
    server.handle(kUploadReviewPath, [](const operatorstub::RecordedRequest&) { return operatorstub::Reply { 500, "text/plain", "down" }; });
    edit->navBarRightItemClick();
    settle();
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_EQ(topClass(), "BusinessUserEvaluateEditViewController");
}

}
