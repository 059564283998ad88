/*
 * Tests for the confirm-order page, run against the stub operator. The fixture either settles a
 * server cart through the cart page or pushes the page over hand-made sections. It then drives the
 * delivery picker and the remark page, submits, and checks the recorded submit requests, the
 * payment and result pages, and what is left in the local and server carts. The wallet ledger file
 * in the test home is shared with the stub order module. Appending a main order number with
 * walletPaid is what lets a later paymentOkTodo succeed.
 */
#include "app/ShopCartModel.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/Coupon.h"
#include "checkout/order/ConfirmOrderFooterView.h"
#include "checkout/order/ConfirmOrderHeaderView.h"
#include "checkout/order/ConfirmOrderViewController.h"
#include "checkout/order/ExpressTypeModel.h"
#include "checkout/order/ExpressTypeViewController.h"
#include "checkout/order/OrderAttachInfo.h"
#include "checkout/order/RemarkViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "server/CouponService.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "tests/checkout/CartPageFixture.h"

#include <fstream>
#include <set>

namespace {

using namespace carttest;
using operatorstub::OrderService;
using operatorstub::OrderSubmitService;

// Submit requests are picked out of the recorded traffic by this path, both in sent() and in
// direct counts.
constexpr const char* kSubmitPath = OrderSubmitService::kSubmitPath;

// Builds one ticked cart line from a record. A non-empty special turns on the special offer at
// that price, and an empty seller leaves the seller name empty. Every line offers the same two
// delivery methods, door delivery at 5.00 and self pickup at 0.00, so a picker row index picks the
// same method in every group.
std::shared_ptr<ShopCartModel> goodsLine(const std::string& id, const std::string& seller, const std::string& price,
    int64_t count, const std::string& paymentType = "1,2", const std::string& special = "")
{
    auto line = std::make_shared<ShopCartModel>();
    line->initWithDictionary(Record { { "projectId", "7" }, { "goodsId", id }, { "goodsPrice", price },
        { "standardModel", "标准" }, { "shopGoodsCount", std::to_string(count) }, { "goodsName", id },
        { "sellerId", seller }, { "sellerName", seller.empty() ? "" : "店" + seller }, { "paymentType", paymentType },
        { "specialOfferStatus", special.empty() ? "0" : "1" }, { "specialOfferBuy", "0" },
        { "specialOfferPrice", special },
        { "deliveryType", "1@tazu@送货上门@tazu@5.00,2@tazu@到店自提@tazu@0.00" } });
    // Lines start ticked so that they form groups; the sections test unticks one to show that an
    // unticked line makes no group.
    line->setIsSelected(true);
    return line;
}

// The id is "C" plus the kind, so a kind-5 coupon is "C5", the id the coupon test registers with
// the operator. The buy and given numbers (2 and 1) and the supported goods "G1" drive the
// buy-two-get-one cases: three lines at 4.00 give one free (400 cents), and two give none.
std::shared_ptr<Coupon> coupon(const std::string& kind, const std::string& preferential, const std::string& condition = "",
    const std::string& discount = "")
{
    auto made = std::make_shared<Coupon>();
    made->initWithDictionary(Record { { "cpId", "C" + kind }, { "ticketstype", kind },
        { "preferentialPrice", preferential }, { "conditionsPrice", condition }, { "discount", discount },
        { "buyNumber", "2" }, { "givenNumber", "1" }, { "supportGoodsIds", "G1" } });
    return made;
}

// The confirm-order page as the cart opens it, against the stand-in operator, with the wallet's ledger in the
// test's home.
class ConfirmOrderPage : public CartPageFixture {
protected:
    // Runs the base setup first, then points the stub order module at this test's ledger file.
    void SetUp() override
    {
        CartPageFixture::SetUp();
        orders().setWalletLedger(ledger);
    }

    // Settles the server's cart with every line ticked.
    std::shared_ptr<ConfirmOrderViewController> settleCart(std::vector<operatorstub::CartService::Line> lines)
    {
        // The server cart is set for user 1001 and the local database cart is emptied, so the cart
        // page shows only these lines.
        cart().setCart("1001", std::move(lines));
        DBOperation::Instance().deleteCartAllData();
        openCart();
        cartPage->allCheckBtnClickHandler();
        cartPage->rightBtnClickHandler();
        // The right-button tap only queues the push to the confirm page; settle lets it run before
        // the top controller is read.
        settle();
        page = std::dynamic_pointer_cast<ConfirmOrderViewController>(navigation->topViewController());
        // EXPECT rather than ASSERT, because ASSERT cannot return a value from this function.
        // Callers assert on the returned pointer instead.
        EXPECT_TRUE(page) << topClass();
        return page;
    }

    // The page over lines a test makes, pushed on a fresh stack.
    std::shared_ptr<ConfirmOrderViewController> open(std::vector<ShopCartModel::List> sections)
    {
        // Bypasses the cart entirely: a plain root on a new navigation stack, with the sections
        // handed straight to the page.
        auto root = std::make_shared<BaseViewController>();
        navigation = std::make_shared<ui::NavigationController>(root);
        window->setRootViewController(navigation);
        page = std::make_shared<ConfirmOrderViewController>();
        page->setCartGoodsArray(std::move(sections));
        navigation->pushViewController(page, false);
        settle();
        return page;
    }

    void chooseDelivery(size_t section, int row)
    {
        // Pushes the delivery picker for that section. The row is then chosen in the picker's
        // first table section, and settle brings the page back with the choice applied.
        page->selectExpressType(section);
        auto picker = std::dynamic_pointer_cast<ExpressTypeViewController>(navigation->topViewController());
        // This ASSERT only leaves the helper; the calling test carries on with the picker
        // unchosen.
        ASSERT_TRUE(picker) << topClass();
        picker->didSelectRowAtIndexPath(*picker->tableView(), { 0, row });
        settle();
    }

    void writeRemark(size_t section, const std::string& text)
    {
        // Goes through the remark page's confirm button, the same way a user sends the remark text
        // back to the page.
        page->writeRemark(section);
        auto remark = std::dynamic_pointer_cast<RemarkViewController>(navigation->topViewController());
        ASSERT_TRUE(remark) << topClass();
        remark->remarkTextView()->setText(text);
        remark->confirmBtnClickHandler();
        settle();
    }

    // The sub-orders sent since the last clearRequests, by their sub-order number.
    std::vector<operatorstub::RecordedRequest> sent()
    {
        auto requests = server.requestsTo(kSubmitPath);
        // Sorted by sub-order number so that index i matches section i. A request without
        // "sOrderNo" sorts first, as an empty string.
        std::sort(requests.begin(), requests.end(),
            [](auto& a, auto& b) { return a.param("sOrderNo").value_or("") < b.param("sOrderNo").value_or(""); });
        return requests;
    }

    // The section of a seller's group on the page; the cart decides the order of the sellers.
    size_t sectionOf(const std::string& sellerId) const
    {
        auto& groups = page->submitGoodsArray();
        for (size_t i = 0; i < groups.size(); ++i) {
            // A group is matched by the seller of its first line.
            if (groups[i].front()->sellerId() == sellerId)
                return i;
        }
        // On a miss the failure is recorded and section 0 is returned, so the test goes on and
        // reports its other checks.
        ADD_FAILURE() << "no group of " << sellerId;
        return 0;
    }

    // The temporary stream flushes and closes at the end of the statement, so the line is on disk
    // before the next call to the operator.
    void walletPaid(const std::string& orderNo) { std::ofstream(ledger, std::ios::app) << "alipay " << orderNo << "\n"; }

    OrderService& orders() { return services->module<OrderService>(); }
    OrderSubmitService& submission() { return services->module<OrderSubmitService>(); }

    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    std::shared_ptr<ConfirmOrderViewController> page;
};

TEST_F(ConfirmOrderPage, TwoSellersOneMainNumberPaidTogether)
{
    // One gift coupon is set up so that the result page can show its coupon notice after payment.
    submission().setGiftCoupons(R"([{"couponsNum":1,"price":10}])");
    ASSERT_TRUE(settleCart({ line("G1001", "5kg", 2), line("G1003", "标准", 1) }));
    ASSERT_EQ(page->submitGoodsArray().size(), 2u);
    EXPECT_NE(page->contactLabel()->text(), "请选择联系人");
    EXPECT_EQ(page->allGoodsCountLabel()->text(), "以上总计3件商品");
    // Goods only, with no delivery chosen yet; choosing door delivery adds 5.00, giving 104.70.
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥99.70");

    auto fresh = sectionOf("S01");
    auto cleaning = sectionOf("S02");
    chooseDelivery(fresh, 0);
    writeRemark(cleaning, "放门口");
    EXPECT_EQ(page->orderInfoArray()[fresh]->deliverMethod(), "送货上门");
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥104.70") << "the delivery price counts on return";
    auto footer = page->footerForSection(cleaning);
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->remarkTextView()->text(), "放门口");
    window->layoutIfNeeded();
    testsupport::UiHarness(window).snapshot("confirm-order");
    auto table = page->tableView();
    // Scrolls to the bottom: the offset is the content height minus the visible frame height, so
    // the second snapshot shows the end of the table.
    table->setContentOffset(ui::Point { 0, table->contentSize().height - table->frame().height() }, false);
    window->layoutIfNeeded();
    testsupport::UiHarness(window).snapshot("confirm-order-contact");

    server.clearRequests();
    page->submitBtnClickHandler();
    // A second tap must not send again, so exactly two requests (one per seller) are expected
    // below.
    page->submitBtnClickHandler(); // a second tap while the first submission is on its way
    settle();
    auto requests = sent();
    ASSERT_EQ(requests.size(), 2u) << "one sub-order per seller, once";
    std::vector<std::string> keys;
    for (auto& [key, value] : requests[0].params)
        keys.push_back(key);
    // The exact order of the parameters is part of what is checked, not only their values.
    EXPECT_EQ(keys, (std::vector<std::string> { "sellerId", "couponsId", "goodsIds", "deliveryType", "content",
                        "userId", "userName", "receiveName", "receiveTelphone", "address", "payType", "payMoney",
                        "projectId", "projectName", "sendMoney", "mOrderNo", "sOrderNo", "couponsMoney", "payClient",
                        "rst" }));
    auto mainNo = requests[0].param("mOrderNo").value_or("");
    // rfind with position 0 only matches at the start, so this checks that the main number begins
    // with "M".
    EXPECT_EQ(mainNo.rfind("M", 0), 0u);
    EXPECT_EQ(requests[1].param("mOrderNo"), mainNo);
    // Sub numbers follow the sections.
    auto& rice = requests[fresh];
    auto& set = requests[cleaning];
    // Section 0's sub number ends in '1' and section 1's in '2'.
    EXPECT_EQ(rice.param("sOrderNo")->back(), static_cast<char>('1' + fresh));
    EXPECT_EQ(set.param("sOrderNo")->back(), static_cast<char>('1' + cleaning));
    EXPECT_EQ(rice.param("sellerId"), "S01");
    EXPECT_EQ(rice.param("goodsIds"), "G1001:2:5kg:39.90");
    EXPECT_EQ(rice.param("sendMoney"), "5.00");
    // Two units at 39.90 are 79.80; adding 5.00 for delivery gives 84.80. The cleaning group then
    // makes up the remaining 19.90 of 104.70.
    EXPECT_EQ(rice.param("payMoney"), "84.80");
    EXPECT_EQ(rice.param("content"), "") << "an unwritten remark is none";
    EXPECT_EQ(set.param("content"), "放门口");
    EXPECT_EQ(set.param("deliveryType"), "全场包邮");
    EXPECT_EQ(set.param("sendMoney"), "0.00");

    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(navigation->topViewController());
    ASSERT_TRUE(pay) << topClass();
    EXPECT_EQ(pay->amountCents(), 10470);
    EXPECT_EQ(pay->orderId(), mainNo);
    // After a full acceptance the page's groups and both carts are emptied.
    EXPECT_TRUE(page->submitGoodsArray().empty());
    EXPECT_TRUE(localCart().empty());
    EXPECT_TRUE(serverCart().empty());

    // The operator records the payment only once the wallet paid the main number.
    clearToast();
    // No ledger entry yet, so the operator refuses, the failure toast shows and the payment page
    // stays on top.
    page->paymentOkTodo();
    settle();
    EXPECT_EQ(lastToast(), "提交订单失败");
    EXPECT_EQ(topClass(), "PayMethodViewController");
    walletPaid(mainNo);
    page->paymentOkTodo();
    settle();
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(navigation->topViewController());
    ASSERT_TRUE(result) << topClass();
    EXPECT_EQ(result->resultTitle(), "支付成功");
    EXPECT_EQ(result->resultDesc(), "您已成功付款:￥104.70");
    EXPECT_TRUE(result->couponNoticeShown());
    // Every sub-order under the main number is marked paid.
    for (auto& each : submission().subOrders(mainNo))
        EXPECT_EQ(orders().order(each.orderId)->fields.at("ifPay"), "1");
}

TEST_F(ConfirmOrderPage, APartlyRefusedSubmissionLeavesTheRefusedGroupWithItsOwnExtras)
{
    ASSERT_TRUE(settleCart({ line("G1001", "5kg", 1), line("G1003", "标准", 1) }));
    // The first group is accepted, so that the one left moves to the first place.
    auto left = page->submitGoodsArray()[1].front();
    chooseDelivery(0, 0);
    chooseDelivery(1, 1);
    writeRemark(1, "工作日送");
    // Refusing by seller makes only this group fail, giving the one-failure toast.
    submission().refuseSeller(left->sellerId().value_or(""), "商家休息中");
    page->submitBtnClickHandler();
    settle();
    EXPECT_EQ(lastToast(), "1个订单提交不成功,请重新提交");
    EXPECT_EQ(topClass(), "ConfirmOrderViewController");
    ASSERT_EQ(page->submitGoodsArray().size(), 1u);
    ASSERT_EQ(page->orderInfoArray().size(), 1u);
    // The payment lists are trimmed along with the groups, one entry per group left.
    EXPECT_EQ(page->paymentTypes().size(), 1u);
    EXPECT_EQ(page->supportPaymentTypes().size(), 1u);
    EXPECT_EQ(page->submitGoodsArray()[0].front(), left);
    EXPECT_EQ(page->orderInfoArray()[0]->deliverMethod(), "到店自提") << "the group left keeps its own extras";
    EXPECT_EQ(page->orderInfoArray()[0]->remark(), "工作日送");
    auto price = ShopCartModel::priceCents(left->currentPrice());
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥" + ShopCartModel::priceText(price));
    // Cart entries read as ware id, ware style and count, so the refused line is still in both
    // carts with count 1.
    auto leftLine = left->wsId().value_or("") + "/" + left->waresStyle().value_or("") + "/1";
    EXPECT_EQ(localCart(), (std::vector<std::string> { leftLine }));
    EXPECT_EQ(serverCart(), (std::vector<std::string> { leftLine }));
    auto firstMain = page->orderIds();

    // An empty reason lifts the refusal so the resubmission is accepted.
    submission().refuseSeller(left->sellerId().value_or(""), "");
    server.clearRequests();
    page->submitBtnClickHandler();
    settle();
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("sellerId"), left->sellerId());
    EXPECT_EQ(requests[0].param("deliveryType"), "到店自提");
    EXPECT_EQ(requests[0].param("content"), "工作日送");
    EXPECT_NE(requests[0].param("mOrderNo"), firstMain) << "a resubmission has a main number of its own";
    auto pay = std::dynamic_pointer_cast<PayMethodViewController>(navigation->topViewController());
    ASSERT_TRUE(pay) << topClass();
    // Self pickup costs 0.00, so the payment is just the one line's price.
    EXPECT_EQ(pay->amountCents(), price) << "only the group accepted under the latest main number is paid";
    EXPECT_EQ(pay->orderId(), requests[0].param("mOrderNo"));
}

TEST_F(ConfirmOrderPage, ChecksBeforeSendingAndAnUnconfirmedPayment)
{
    // An empty location answer leaves both labels on their prompts, and submitting is stopped
    // before any request.
    server.handle("kvtapp/rest/crmServiceInfo/getBuildLocation", [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root></root>";
        return reply;
    });
    ASSERT_TRUE(settleCart({ line("G1001", "5kg", 1) }));
    EXPECT_EQ(page->contactLabel()->text(), "请选择联系人");
    EXPECT_EQ(page->addressLabel()->text(), "请选择联系地址");
    server.clearRequests();
    page->submitBtnClickHandler();
    settle();
    EXPECT_EQ(lastToast(), "请选择正确的联系方式");
    EXPECT_TRUE(server.requestsTo(kSubmitPath).empty());

    server.handle("kvtapp/rest/crmServiceInfo/getBuildLocation", [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><buildingLocation><contactName>李四</contactName>"
                     "<contactTel>139</contactTel><projectName>阳光花园</projectName><address>1幢</address>"
                     "</buildingLocation></root>";
        return reply;
    });
    // Re-entering the page fetches the location again; the address label joins project and address
    // with two spaces.
    page->viewWillAppear(false);
    settle();
    EXPECT_EQ(page->contactLabel()->text(), "李四 139");
    EXPECT_EQ(page->addressLabel()->text(), "阳光花园  1幢");

    std::string remark;
    // 201 characters; the 200-character limit blocks it with a toast and sends nothing.
    for (int i = 0; i < 201; ++i)
        remark += "字";
    writeRemark(0, remark);
    page->submitBtnClickHandler();
    settle();
    EXPECT_EQ(lastToast(), "亲,备注不能超过200字");
    EXPECT_TRUE(server.requestsTo(kSubmitPath).empty());

    // An empty answer to the payment notice is no confirmation.
    server.handle(OrderService::kPayByNumberPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root></root>";
        return reply;
    });
    // Each "字" takes three bytes in UTF-8, so dropping the first three bytes leaves exactly 200
    // characters.
    writeRemark(0, remark.substr(3));
    page->submitBtnClickHandler();
    settle();
    ASSERT_EQ(server.requestsTo(kSubmitPath).size(), 1u) << "200 characters are sent";
    clearToast();
    // The empty answer to the payment notice counts as failure: same toast, and still on the
    // payment page.
    page->paymentOkTodo();
    settle();
    EXPECT_EQ(lastToast(), "提交订单失败");
    EXPECT_EQ(topClass(), "PayMethodViewController");
}

TEST_F(ConfirmOrderPage, CouponsCoveringEverythingSkipThePayment)
{
    ASSERT_TRUE(settleCart({ line("G1003", "标准", 1) }));
    chooseDelivery(0, 0);
    auto extras = page->orderInfoArray()[0];
    // The coupon's 500 is far above the order, so the discount shown must come from the cap.
    extras->setUseCoupon(coupon("5", "500"));
    // The operator prices and spends only a coupon the resident holds: this one.
    services->module<operatorstub::CouponService>().setCoupons(
        { { { "cpId", "C5" }, { "ticketstype", "5" }, { "preferentialPrice", "500" }, { "state", "1" } } });
    extras->setCouponIds("C5");
    // The discount is recalculated for section 0, then the page reappears so the totals and labels
    // refresh.
    page->reCaculateDiscount(0);
    page->viewWillAppear(false);
    settle();
    // 24.90 is goods plus the 5.00 door delivery chosen above, which makes the total 0.00.
    EXPECT_EQ(extras->coupon(), "24.90") << "capped at goods and delivery";
    EXPECT_EQ(page->allGoodsPriceLabel()->text(), "合计¥0.00");
    server.clearRequests();
    page->submitBtnClickHandler();
    settle();
    auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].param("payMoney"), "0.00");
    EXPECT_EQ(requests[0].param("couponsMoney"), "24.90");
    // With nothing to pay, the payment page is skipped: the payment notice goes out once and the
    // result page follows.
    EXPECT_EQ(server.requestsTo(OrderService::kPayByNumberPath).size(), 1u);
    auto result = std::dynamic_pointer_cast<CommitResultViewController>(navigation->topViewController());
    ASSERT_TRUE(result) << topClass();
    EXPECT_EQ(result->resultDesc(), "您已成功付款:￥0.00");
}

TEST_F(ConfirmOrderPage, CouponDiscountsByKindNeverExceedGoodsAndDelivery)
{
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Coupon>> coupons; // several: welfare coupons summed into the first
        std::string goodsPrice;
        int64_t count;
        std::string delivery; // empty: none chosen
        int64_t cents;
    };
    // Worked cases. Welfare coupons of 5 and 8 make 13.00, which is under goods plus delivery of
    // 13.00, but capped at goods 10.00 when no delivery is chosen. A cash coupon applies only
    // strictly above its threshold (100.00 gives 0, 100.01 gives 2000). A 200 cash coupon is
    // capped at 10.00 plus 5.00. A discount of 85 on two lines at 10.00 takes 15% of 20.00, i.e.
    // 300, and leaves delivery out.
    const Case cases[] = {
        { "no coupon", {}, "10.00", 1, "3.00", 0 },
        { "welfare 5 + 8, delivery counts", { coupon("5", "5"), coupon("5", "8") }, "10.00", 1, "3.00", 1300 },
        { "welfare 5 + 8, goods only", { coupon("5", "5"), coupon("5", "8") }, "10.00", 1, "", 1000 },
        { "cash at the threshold", { coupon("1", "20", "100") }, "100.00", 1, "", 0 },
        { "cash above the threshold", { coupon("1", "20", "100") }, "100.01", 1, "", 2000 },
        { "cash above goods and delivery", { coupon("1", "200", "0") }, "10.00", 1, "5.00", 1500 },
        { "discount 85 percent, no delivery", { coupon("2", "", "0", "85") }, "10.00", 2, "5.00", 300 },
        { "buy two get one", { coupon("4", "") }, "4.00", 3, "", 400 },
        { "buy two get one, too few", { coupon("4", "") }, "4.00", 2, "", 0 },
    };
    // A fresh goods list and extras are built for each case, so no case inherits another's
    // delivery or coupon.
    for (auto& each : cases) {
        ShopCartModel::List goods { goodsLine("G1", "S1", each.goodsPrice, each.count) };
        OrderAttachInfo extras;
        extras.initWithGoods(goods);
        if (!each.delivery.empty()) {
            auto method = std::make_shared<ExpressTypeModel>();
            method->initWithArray({ "1", "送货上门", each.delivery });
            extras.setUseExpress(method);
        }
        if (!each.coupons.empty()) {
            extras.setUseCoupon(each.coupons.front());
            if (each.coupons.size() > 1) {
                int64_t sum { 0 };
                for (auto& c : each.coupons)
                    sum += ShopCartModel::priceCents(c->preferentialPrice());
                // The total is written into the first coupon object itself. The array is const,
                // but the coupons it points to are not.
                each.coupons.front()->setPreferentialPrice(ShopCartModel::priceText(sum));
            }
        }
        EXPECT_EQ(ConfirmOrderViewController::couponDiscountCents(goods, extras), each.cents) << each.name;
    }
}

TEST_F(ConfirmOrderPage, SectionsShowTheirSellerGoodsAndFooterRows)
{
    // Sections in order: one holding only an unticked line, one mixing plain and unticked, a
    // special offer with no seller, and a service line. Only the second and third should become
    // groups.
    auto plain = goodsLine("G1", "S1", "10.00", 1);
    auto unticked = goodsLine("G2", "S1", "10.00", 1);
    unticked->setIsSelected(false);
    auto service = goodsLine("G9", "S1", "10.00", 1);
    service->setType(1);
    auto offer = goodsLine("G3", "", "12.50", 2, "2", "9.90");
    open({ { unticked }, { plain, unticked }, { offer }, { service } });
    ASSERT_EQ(page->submitGoodsArray().size(), 2u) << "unticked and service lines make no group";
    auto& table = *page->tableView();
    EXPECT_EQ(std::dynamic_pointer_cast<ConfirmOrderHeaderView>(page->viewForHeaderInSection(table, 1))->storeName()->text(),
        "社区自营");
    EXPECT_EQ(page->heightForFooterInSection(table, 0), 220) << "coupon row";
    EXPECT_EQ(page->heightForFooterInSection(table, 1), 220) << "special-offer row, no coupon row";
    auto footer = std::dynamic_pointer_cast<ConfirmOrderFooterView>(page->viewForFooterInSection(table, 1));
    EXPECT_TRUE(footer->specialOfferShown());
    EXPECT_FALSE(footer->couponViewShown());
    // The offer takes 2.60 off two lines at 12.50 (25.00), leaving 22.40.
    EXPECT_EQ(footer->discountLabel()->text(), "优惠：¥2.60");
    EXPECT_EQ(footer->goodsPrice()->text(), "总计¥22.40");
    EXPECT_EQ(footer->paymentTypeLabel()->text(), "在线支付");
    window->layoutIfNeeded();
    testsupport::UiHarness(window).snapshot("confirm-order-sections");

    // The remark box only shows the remark; its row opens the remark page.
    EXPECT_FALSE(footer->remarkTextView()->isEditable());
    footer->remarkButton()->sendActions(ui::ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(topClass(), "RemarkViewController");
    navigation->popViewController(false);
    settle();

    // A group with a line that cannot be paid online offers no payment type, yet still sends "在线支付".
    page->selectPaymentType(1);
    auto sheet = std::static_pointer_cast<ui::ActionSheet>(testsupport::UiHarness(window).findByClass("ActionSheet"));
    ASSERT_TRUE(sheet);
    // The offer line's payment type is "2" alone, so the sheet has just one button.
    EXPECT_EQ(sheet->numberOfButtons(), 1);
    sheet->dismissWithClickedButtonIndex(0, false);

    // A row opens the goods it shows.
    page->didSelectRowAtIndexPath(table, { 1, 0 });
    settle();
    EXPECT_EQ(topClass(), "WaresDetailViewController");
}

}
