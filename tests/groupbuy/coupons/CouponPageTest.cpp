/*
 * Tests the resident's coupon page. Tabs by use state load their own list ten at a time, and only
 * the last tab's answer is kept. Nothing is fetched while signed out. Typed or scanned codes are
 * checked with a toast or a coupon pop-up. Tapping a coupon lists its supported categories.
 * giveCoupons replaces the coupon service's coupons, after which the seeded ones no longer appear
 * on any tab.
 */
#include "app/BarCodeScanViewController.h"
#include "groupbuy/coupons/CouponSupportInfo.h"
#include "groupbuy/coupons/CouponVerifyViewController.h"
#include "groupbuy/coupons/CouponViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/TextField.h"
#include "server/CouponService.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

namespace {

using namespace groupbuytest;

// The list, code-check and support request paths, used to count requests and read their
// parameters.
constexpr const char* kListPath = "kvtapp/rest/goodsModuleInfo/checkCouponsListForUser";
constexpr const char* kCheckPath = "kvtapp/rest/goodsModuleInfo/checkCouponsForUser";
constexpr const char* kSupportPath = "kvtapp/rest/goodsModuleInfo/getCouponsSupport";

using Strings = std::vector<std::string>;

class CouponPage : public GroupbuyPageFixture {
protected:
    std::shared_ptr<CouponViewController> makePage()
    {
        auto made = std::make_shared<CouponViewController>();
        show(made);
        return made;
    }

    // Lists the cpId of each loaded coupon in order, with "" for a coupon that lacks one.
    static Strings ids(const CouponViewController& page)
    {
        Strings found;
        for (auto& each : page.couponDataArray())
            found.push_back(each->cpId().value_or(""));
        return found;
    }

    // n usable coupons "K1".."Kn" for every resident.
    void giveCoupons(int n)
    {
        std::vector<operatorstub::CouponService::Fields> made;
        for (int i = 1; i <= n; ++i)
            made.push_back({ { "cpId", "K" + std::to_string(i) }, { "ticketstype", "5" }, { "preferentialPrice", "5" },
                { "state", "1" } });
        services->module<operatorstub::CouponService>().setCoupons(made);
    }
};

TEST_F(CouponPage, TabsAndPages)
{
    auto page = makePage();
    EXPECT_EQ(page->title(), "我的优惠券");
    // The page opens on tab "1".
    EXPECT_EQ(page->couponUseState(), "1");
    EXPECT_EQ(ids(*page), (Strings { "CP101", "CP102", "CP103", "CP104", "CP105", "CP106" }));
    harness.snapshot("coupon-list");

    page->selectTab("2");
    settle();
    EXPECT_EQ(ids(*page), (Strings { "CP107" }));
    EXPECT_TRUE(page->tabButton("2")->isSelected());
    EXPECT_FALSE(page->tabButton("1")->isSelected());
    page->selectTab("3");
    settle();
    EXPECT_EQ(ids(*page), (Strings { "CP108" }));

    // With 14 coupons, page 1 brings a full 10 and offers more. loadMore brings the last 4 at
    // pageNum 2, and that short page ends paging.
    giveCoupons(14);
    page->selectTab("1");
    settle();
    EXPECT_EQ(page->couponDataArray().size(), 10u);
    EXPECT_FALSE(page->tableView()->loadMoreFooter()->hasNoMoreData()) << "a full page offers more";
    page->loadMore();
    settle();
    EXPECT_EQ(page->couponDataArray().size(), 14u);
    EXPECT_EQ(page->pageNum(), 2);
    EXPECT_TRUE(page->tableView()->loadMoreFooter()->hasNoMoreData());

    // Another tab after two pages shows its first page only; an empty one says so.
    page->selectTab("2");
    settle();
    EXPECT_TRUE(page->couponDataArray().empty());
    EXPECT_EQ(lastToast(), "暂无数据");
    EXPECT_EQ(server.lastRequestTo(kListPath)->param("pageNum"), "1");
}

TEST_F(CouponPage, ALateAnswerOfTheOtherTabIsDropped)
{
    auto page = makePage();
    // Both loads leave before either answer comes back; only the last one counts.
    page->selectTab("3");
    page->selectTab("2");
    settle();
    EXPECT_EQ(page->couponUseState(), "2");
    EXPECT_EQ(ids(*page), (Strings { "CP107" }));
}

TEST_F(CouponPage, NothingIsFetchedWhileSignedOut)
{
    signOut();
    auto page = makePage();
    EXPECT_TRUE(page->couponDataArray().empty());
    EXPECT_TRUE(server.requestsTo(kListPath).empty());
    // Signed out, a code check raises the sign-in alert and sends nothing.
    page->checkCoupon("GB2026WELFARE");
    settle();
    EXPECT_TRUE(server.requestsTo(kCheckPath).empty());
    EXPECT_EQ(alertMessage(), "亲，您还没有登录");
}

TEST_F(CouponPage, CodeChecks)
{
    auto page = makePage();
    struct Case {
        const char* code;
        const char* toast;
        bool popUp;
    } cases[] {
        { "GB2026WELFARE", "", true },
        { "GB2026WELFARE", "该优惠券无效或已被使用", false },
        { "PACK2026@7788", "礼包兑换成功", false },
        { "PACK2026@7788", "礼包已被兑换", false },
        { "NOPE@1", "该优惠券无效或已被使用", false },
        { "", "该优惠券无效或已被使用", false },
    };
    for (auto& c : cases) {
        clearToast();
        page->clickGetNewCoupon();
        page->checkCoupon(c.code);
        settle();
        EXPECT_EQ(lastToast(), c.toast) << c.code;
        EXPECT_EQ(page->popUpShown(), c.popUp) << c.code;
    }
    page->checkCoupon("GB2026WELFARE");
    // The previous answer is cleared when the check is sent, before the reply arrives.
    EXPECT_FALSE(page->checkCouponData()) << "the previous answer is forgotten before asking";
    settle();
    EXPECT_EQ(server.requestsTo(kCheckPath).size(), std::size(cases) + 1);

    // The list came back from the first page with what was redeemed.
    auto listed = ids(*page);
    // The check reloads the list, which must now hold the coupons the codes redeemed.
    for (auto* redeemed : { "CP201", "CP301", "CP302" })
        EXPECT_NE(std::find(listed.begin(), listed.end(), redeemed), listed.end()) << redeemed;

    // A code that is not UTF-8 text is not sent.
    clearToast();
    auto before = server.requestsTo(kCheckPath).size();
    // A code that is not valid UTF-8 is refused locally with the invalid toast and never reaches
    // the server.
    page->checkCoupon("AB\xff\xfe");
    settle();
    EXPECT_EQ(server.requestsTo(kCheckPath).size(), before);
    EXPECT_EQ(lastToast(), "该优惠券无效或已被使用");
}

TEST_F(CouponPage, ACheckWithoutAResultRedeemsNothing)
{
    auto page = makePage();
    // A reply with an empty result element and one with no result element both count as invalid,
    // and neither opens the pop-up.
    for (const char* body : { "<root><list><result></result><cpNo>8801000201</cpNo></list></root>",
             "<root><list><cpNo>8801000201</cpNo><cpType>5</cpType></list></root>" }) {
        std::string reply = body;
        // The reply is captured by value because the handler is called after this loop step's
        // string has gone out of scope.
        server.handle(kCheckPath, [reply](const operatorstub::RecordedRequest&) {
            operatorstub::Reply answer;
            answer.body = reply;
            return answer;
        });
        clearToast();
        page->checkCoupon("GB2026WELFARE");
        settle();
        EXPECT_EQ(lastToast(), "该优惠券无效或已被使用") << body;
        EXPECT_FALSE(page->popUpShown()) << body;
    }
}

TEST_F(CouponPage, PopUpShowsTheCheckedCoupon)
{
    auto page = makePage();
    page->checkCoupon("GB2026WELFARE");
    settle();
    ASSERT_TRUE(page->popUpShown());
    EXPECT_EQ(page->popUpViewTicketsTypeName()->text(), "福利券");
    // The pop-up's seller label shows the coupon's number.
    EXPECT_EQ(page->popUpViewSellerName()->text(), "8801000201");
    EXPECT_EQ(page->popUpViewEndDate()->text(), "有效期至:2027-12-31");
    EXPECT_EQ(page->popUpViewTicketAmount()->text(), "￥500");
    harness.snapshot("coupon-check-popup");
    harness.tapText("确定");
    settle();
    EXPECT_FALSE(page->popUpShown());
}

TEST_F(CouponPage, TypedAndScannedCodesAreChecked)
{
    auto page = makePage();
    // The right bar item asks whether to type or scan a code. The typed code goes through the
    // verify page, which returns to this page and sends the code as couponsCode.
    page->navBarRightItemClick();
    settle();
    ASSERT_TRUE(harness.pressAlertButton("输入验证码"));
    settle();
    auto verify = std::dynamic_pointer_cast<CouponVerifyViewController>(topScreen());
    ASSERT_TRUE(verify) << topClass();
    EXPECT_EQ(verify->title(), "验证码");
    verify->couponNoTextField()->setText("PACK2026@7788");
    verify->clickVerifyBtn();
    settle();
    EXPECT_EQ(topScreen(), page);
    EXPECT_EQ(lastToast(), "礼包兑换成功");
    EXPECT_EQ(server.lastRequestTo(kCheckPath)->param("couponsCode"), "PACK2026@7788");

    page->navBarRightItemClick();
    settle();
    ASSERT_TRUE(harness.pressAlertButton("扫描二维码"));
    settle();
    auto scanner = std::dynamic_pointer_cast<BarCodeScanViewController>(topScreen());
    ASSERT_TRUE(scanner) << topClass();
    // A scanned address is checked as a code like any other.
    scanner->scanCode()("https://example.invalid/coupon");
    settle();
    EXPECT_EQ(server.lastRequestTo(kCheckPath)->param("couponsCode"), "https://example.invalid/coupon");
    EXPECT_EQ(lastToast(), "该优惠券无效或已被使用");
}

TEST_F(CouponPage, SupportCategories)
{
    auto page = makePage();
    struct Case {
        const char* cpNo;
        const char* alert;
        const char* toast;
    } cases[] {
        { "8801000101", "生鲜果蔬\n家政团购", "" },
        { "8801000105", "无", "" },
        { "8801000199", "", "优惠券信息异常" },
        { "", "", "优惠券信息异常" },
    };
    for (auto& c : cases) {
        clearToast();
        Coupon tapped;
        tapped.initWithDictionary({ { "cpNo", c.cpNo } });
        page->querySupport(tapped);
        settle();
        EXPECT_EQ(alertMessage(), c.alert) << c.cpNo;
        EXPECT_EQ(lastToast(), c.toast) << c.cpNo;
        for (auto& alert : ui::AlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        settle();
    }
    EXPECT_EQ(server.requestsTo(kSupportPath).size(), 3u) << "a coupon without a number asks nothing";
}

TEST_F(CouponPage, BackArrow)
{
    // With back-to-root set, the back arrow pops to the root and leaves 1 page. Without it, the
    // arrow pops one level and leaves 2.
    for (bool toRoot : { false, true }) {
        auto root = std::make_shared<BaseViewController>();
        show(root);
        navigation->pushViewController(std::make_shared<BaseViewController>(), false);
        auto page = std::make_shared<CouponViewController>();
        page->setLeftBtnBackToRoot(toRoot);
        navigation->pushViewController(page, false);
        settle();
        page->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(navigation->viewControllers().size(), toRoot ? 1u : 2u) << toRoot;
    }
}

}
