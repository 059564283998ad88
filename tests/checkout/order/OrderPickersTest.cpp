/*
 * Drives three order pickers through their public handlers: the delivery-method list, the remark
 * editor and the coupon chooser. Each test builds a page, sets the callback block an order page
 * would set, and pushes it with open(), which waits for the stub server's replies before anything
 * is asserted. Choices are made by calling the row-selection, button or check-box handlers
 * directly. The test then records what the block hands back and whether the page left the
 * navigation stack. ids() and indexOf() turn the picker's coupon list into comparable id sequences
 * and row positions.
 */
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/coupons/CouponTableViewCell.h"
#include "checkout/order/ExpressTypeModel.h"
#include "checkout/order/ExpressTypeTableViewCell.h"
#include "checkout/order/ExpressTypeViewController.h"
#include "checkout/order/RemarkViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "tests/checkout/CartPageFixture.h"

using namespace carttest;

namespace {

class OrderPickersTest : public CartPageFixture {
protected:
    // The page pushed over an opener, once its requests are answered.
    template<class Page>
    std::shared_ptr<Page> open(std::shared_ptr<Page> page)
    {
        // A fresh navigation stack with a plain root each time, so a page that pops itself leaves
        // the root on top and topViewController() can be compared with the page.
        navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(page, false);
        // settle() lets the stub server answer the page's requests before the caller asserts on
        // the list, toasts or stack.
        settle();
        return page;
    }
    // A coupon without an id becomes an empty string, so the result keeps exactly one entry per
    // coupon and in the same order.
    static std::vector<std::string> ids(const Coupon::List& coupons)
    {
        std::vector<std::string> result;
        for (auto& each : coupons)
            result.push_back(each->cpId().value_or(""));
        return result;
    }
    // The listed coupon with the id.
    static size_t indexOf(const CouponSelectViewController& picker, const std::string& id)
    {
        auto& list = picker.couponDataArray();
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i]->cpId() == id)
                return i;
        }
        // An id that is not listed yields list.size(), a row one past the end, rather than an
        // error.
        return list.size();
    }
};

TEST_F(OrderPickersTest, DeliveryMethodsFromTheirFieldsAndTheTappedOneHandedBack)
{
    struct Case {
        std::vector<std::string> fields;
        std::string name, price;
    };
    // Fields are id, name and price in that order. With only two fields the name label stays empty
    // and the price shows ￥0.00. A price that is no number also shows ￥0.00, and 8.5 is padded to
    // two decimals as ￥8.50.
    std::vector<Case> cases {
        { { "1", "送货上门", "5.00" }, "送货上门", "￥5.00" },
        { { "2", "到店自提" }, "", "￥0.00" },
        { { "3", "快递", "abc" }, "快递", "￥0.00" },
        { { "4", "同城", "8.5" }, "同城", "￥8.50" },
    };
    std::vector<std::shared_ptr<ExpressTypeModel>> list;
    for (auto& c : cases) {
        auto method = std::make_shared<ExpressTypeModel>();
        method->initWithArray(c.fields);
        ExpressTypeTableViewCell cell;
        cell.loadCellData(*method);
        EXPECT_EQ(cell.expressTypeLabel()->text(), c.name);
        EXPECT_EQ(cell.expressPriceLabel()->text(), c.price);
        list.push_back(method);
    }

    std::vector<std::string> chosen;
    auto page = std::make_shared<ExpressTypeViewController>();
    page->setExpressList(list);
    page->setSelectExpressTypeBlock([&](const ExpressTypeModel& method) { chosen.push_back(method.ExpressTypeId().value_or("")); });
    open(page);
    EXPECT_EQ(page->title(), "选择配送方式");
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 4);
    // Index paths are section then row: row 3 is the fourth method, id "4". Row 9 lies past the
    // four rows and adds nothing, so the block sees one choice.
    page->didSelectRowAtIndexPath(*page->tableView(), { 0, 3 });
    page->didSelectRowAtIndexPath(*page->tableView(), { 0, 9 });
    settle();
    EXPECT_EQ(chosen, (std::vector<std::string> { "4" }));
    // Picking a method also pops the page.
    EXPECT_NE(navigation->topViewController(), page);
}

TEST_F(OrderPickersTest, RemarkComesBackOnlyWhenConfirmed)
{
    struct Case {
        std::string start, typed;
        bool confirm;
        std::vector<std::string> returned;
    };
    // The text view starts with whatever was set, even a prompt-like string. Confirm hands back
    // exactly its current text, the start plus what was typed; the back button hands back nothing.
    std::vector<Case> cases {
        { "请填写", "", true, { "请填写" } },
        { "", "", true, { "" } },
        { "早点送", "，谢谢", true, { "早点送，谢谢" } },
        { "早点送", "x", false, {} },
    };
    for (auto& c : cases) {
        std::vector<std::string> returned;
        auto page = std::make_shared<RemarkViewController>();
        page->setStrRemark(c.start);
        page->setWriteRemarkBlock([&](const std::string& text) { returned.push_back(text); });
        open(page);
        EXPECT_EQ(page->remarkTextView()->text(), c.start);
        page->remarkTextView()->setText(c.start + c.typed);
        if (c.confirm)
            page->confirmBtnClickHandler();
        else
            page->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(returned, c.returned);
        // Confirm and back both leave the page.
        EXPECT_NE(navigation->topViewController(), page);
    }
}

TEST_F(OrderPickersTest, CouponPickerKeepsTheWelfareAndOneCouponRules)
{
    Coupon::List handedBack;
    int calls = 0;
    auto picker = std::make_shared<CouponSelectViewController>();
    picker->setGoodsId("G1001|G1002");
    picker->setOtherSelectCouponIds({ "CP103" });
    picker->setSelectCouponsBlock([&](const Coupon::List& coupons) {
        handedBack = coupons;
        ++calls;
    });
    open(picker);
    // Besides the goods ids, passed unchanged with their '|' separator, the request carries
    // project id 7 and user id 1001, neither of which the test set on the picker.
    auto asked = server.lastRequestTo(kCouponsPath);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->param("goodsId"), "G1001|G1002");
    EXPECT_EQ(asked->param("projectId"), "7");
    EXPECT_EQ(asked->param("userId"), "1001");
    // CP103, given through setOtherSelectCouponIds as chosen elsewhere, is left out of the list.
    EXPECT_EQ(ids(picker->couponDataArray()), (std::vector<std::string> { "CP101", "CP102", "CP104", "CP105", "CP106" }));

    // Discount, then cash: only the cash coupon stays; tapping it again keeps it.
    picker->selectCouponAtIndex(indexOf(*picker, "CP102"));
    picker->selectCouponAtIndex(indexOf(*picker, "CP101"));
    picker->selectCouponAtIndex(indexOf(*picker, "CP101"));
    EXPECT_EQ(ids(picker->selectCoupons()), (std::vector<std::string> { "CP101" }));
    // The earlier choice's row flag is cleared as well, not only the selection list.
    EXPECT_FALSE(picker->couponDataArray()[indexOf(*picker, "CP102")]->isSelected());

    // A welfare coupon with it: refused on confirm.
    picker->selectCouponAtIndex(indexOf(*picker, "CP106"));
    // Ticking the welfare coupon next to the cash one is accepted at selection; the mix is only
    // caught on confirm, which shows the toast and never calls the block.
    picker->confirmBtnClickHandler();
    EXPECT_EQ(lastToast(), CouponSelectViewController::MixedKindsMessage);
    EXPECT_EQ(calls, 0);

    // Welfare coupons alone combine, in the order they were ticked; a second tap unticks one.
    auto welfare = std::make_shared<CouponSelectViewController>();
    welfare->setGoodsId("G1001");
    welfare->setSelectCouponsBlock([&](const Coupon::List& coupons) {
        handedBack = coupons;
        ++calls;
    });
    open(welfare);
    welfare->selectCouponAtIndex(indexOf(*welfare, "CP106"));
    welfare->selectCouponAtIndex(indexOf(*welfare, "CP105"));
    // CP106 is unticked here and ticked again on the next line, which puts it after CP105. Index
    // 99 is past the list and changes nothing.
    welfare->selectCouponAtIndex(indexOf(*welfare, "CP106"));
    welfare->selectCouponAtIndex(indexOf(*welfare, "CP106"));
    welfare->selectCouponAtIndex(99);
    welfare->confirmBtnClickHandler();
    settle();
    EXPECT_EQ(calls, 1);
    // Confirm hands back the ticked coupons exactly once and pops the picker.
    EXPECT_EQ(ids(handedBack), (std::vector<std::string> { "CP105", "CP106" }));
    EXPECT_NE(navigation->topViewController(), welfare);
}

TEST_F(OrderPickersTest, CouponPickerCheckBoxChoosesLikeItsRow)
{
    Coupon::List handedBack;
    auto picker = std::make_shared<CouponSelectViewController>();
    picker->setGoodsId("G1001");
    picker->setSelectCouponsBlock([&](const Coupon::List& coupons) { handedBack = coupons; });
    open(picker);
    // Finds the check box of the cell shown for the coupon's row; yields null when that row has no
    // CouponTableViewCell.
    auto box = [&](const std::string& id) {
        auto path = ui::IndexPath::forRow(static_cast<int>(indexOf(*picker, id)), 0);
        auto cell = std::dynamic_pointer_cast<CouponTableViewCell>(picker->tableView()->cellForRowAtIndexPath(path));
        return cell ? cell->checkBoxBtn() : nullptr;
    };
    // A tapped box ticks its coupon as the row would, a second cash box moves the tick, a ticked one stays.
    struct Case {
        std::string tapped;
        std::vector<std::string> chosen;
    };
    // CP101 then CP102 moves the tick, tapping CP102 again leaves it ticked, and CP105 joins CP102
    // rather than replacing it.
    std::vector<Case> cases {
        { "CP101", { "CP101" } },
        { "CP102", { "CP102" } },
        { "CP102", { "CP102" } },
        { "CP105", { "CP102", "CP105" } },
    };
    for (auto& c : cases) {
        auto button = box(c.tapped);
        ASSERT_TRUE(button) << c.tapped;
        button->sendActions(ui::ControlEvent::TouchUpInside);
        settle();
        EXPECT_EQ(ids(picker->selectCoupons()), c.chosen) << c.tapped;
        // box() is called again after settle() because the tap may have reloaded the cell.
        EXPECT_TRUE(box(c.tapped)->isSelected()) << "the box shows what is chosen";
    }
    EXPECT_FALSE(box("CP101")->isSelected());
    // CP105 is already ticked, so selecting its row unticks it and confirm hands back CP102 alone.
    picker->selectCouponAtIndex(indexOf(*picker, "CP105"));
    picker->confirmBtnClickHandler();
    settle();
    EXPECT_EQ(ids(handedBack), (std::vector<std::string> { "CP102" }));
}

TEST_F(OrderPickersTest, CouponPickerStartsFromTheEarlierChoiceAndAsksOnlyWhenItCan)
{
    auto picker = std::make_shared<CouponSelectViewController>();
    picker->setGoodsId("G1001");
    // Earlier ids are ticked once the list arrives, both in selectCoupons() and on each row's
    // flag.
    picker->setSelectCouponIds({ "CP105", "CP106" });
    open(picker);
    EXPECT_EQ(ids(picker->selectCoupons()), (std::vector<std::string> { "CP105", "CP106" }));
    EXPECT_TRUE(picker->couponDataArray()[indexOf(*picker, "CP105")]->isSelected());

    struct Case {
        std::string goodsId;
        bool asked;
        std::string toast;
    };
    // An empty goods id sends no request and shows no toast. An unknown id is asked for, and its
    // empty answer shows the empty-result toast.
    std::vector<Case> cases {
        { "", false, "" },
        { "NOPE", true, "暂无数据" },
    };
    for (auto& c : cases) {
        // Requests and toast are cleared so each case's counts only reflect its own open().
        server.clearRequests();
        clearToast();
        auto empty = std::make_shared<CouponSelectViewController>();
        empty->setGoodsId(c.goodsId);
        open(empty);
        EXPECT_EQ(server.requestsTo(kCouponsPath).size(), c.asked ? 1u : 0u) << c.goodsId;
        EXPECT_EQ(lastToast(), c.toast);
        EXPECT_TRUE(empty->couponDataArray().empty());
    }

    // Not XML: the service's failure toast, nothing listed; confirming hands back nothing.
    server.handle(kCouponsPath, [](const operatorstub::RecordedRequest&) {
        operatorstub::Reply reply;
        reply.body = "Service Unavailable";
        return reply;
    });
    // Primed with one coupon, so an empty list afterwards proves the block ran and handed back
    // nothing.
    Coupon::List handedBack { std::make_shared<Coupon>() };
    auto broken = std::make_shared<CouponSelectViewController>();
    broken->setGoodsId("G1001");
    broken->setSelectCouponsBlock([&](const Coupon::List& coupons) { handedBack = coupons; });
    open(broken);
    EXPECT_EQ(lastToast(), kServiceFailureText);
    EXPECT_TRUE(broken->couponDataArray().empty());
    broken->confirmBtnClickHandler();
    EXPECT_TRUE(handedBack.empty());
}

}
