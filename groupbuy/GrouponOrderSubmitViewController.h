#pragma once

#include "app/BaseViewController.h"
#include "app/KeptSubmission.h"
#include "app/PayMethodViewDelegate.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/coupons/Coupon.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GrouponOrder;
class GrouponTicket;

namespace ui {
class Button;
class Label;
class View;
}

// "提交订单" for a group-buy deal: the number of tickets, coupons, the amount to pay, and the submission.
// What is left to pay goes to the pay page; once paid (or with nothing to pay) the server makes the tickets
// and the purchase success page shows them.
//
// Money is whole cents: the unit price from the hand-over, the discount of every chosen coupon summed and
// kept within [0, total], and the amount to pay; labels are only written from them, never read back. One
// submission is under way at a time: the commit button does nothing from its tap until the final answer
// (a refusal, a failure, the payment's outcome or the tickets), and tickets are asked for once per order. A
// submission goes under an idempotency key, kept with it in the local store until its answer comes (KeptSubmission):
// a tap after a lost answer sends it again as it was, under the same key, and the operator answers with the order it
// made. While one is kept (this page's, or one taken up when the page opens) the page shows what was kept, says
// that it is being confirmed, and its count and coupons take no change; an answer gives the form back.
class GrouponOrderSubmitViewController : public BaseViewController,
                                         public CartCountButtonDelegate,
                                         public PayMethodViewDelegate {
public:
    static constexpr const char* NoBindPhoneText = "未绑定手机号";

    std::string className() const override { return "GrouponOrderSubmitViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    std::shared_ptr<GrouponOrder> gpOrder() const { return m_gpOrder; }
    void setGpOrder(std::shared_ptr<GrouponOrder> order) { m_gpOrder = std::move(order); }
    std::shared_ptr<ui::ViewController> groupBuyListVC() const { return m_groupBuyListVC.lock(); }
    void setGroupBuyListVC(const std::shared_ptr<ui::ViewController>& page) { m_groupBuyListVC = page; }

    // Actions.
    void clickPayment();
    void toCoupon();
    void clickCommit();
    // The coupon picker's answer.
    void selectCoupons(const Coupon::List& coupons);

    void cartCountChange(int64_t count) override;
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;

    // What one coupon takes off count tickets at unitCents, by this page's rules: a cash coupon needs a
    // total above its threshold, a welfare coupon has none, a buy-N-get-M coupon of this deal gives M tickets
    // once; any other kind follows the coupon's own rule. Never negative, never above the total.
    static int64_t couponDiscountCents(
        const Coupon& coupon, const std::string& goodsId, int64_t unitCents, int64_t count);

    int64_t allGoodsCount() const { return m_allGoodsCount; }
    int64_t unitCents() const { return m_unitCents; }
    int64_t totalCents() const { return m_unitCents * m_allGoodsCount; }
    int64_t discountCents() const { return m_discountCents; }
    int64_t payCents() const { return totalCents() - m_discountCents; }
    const std::string& couponIds() const { return m_couponIds; }
    const Coupon::List& coupons() const { return m_coupons; }
    std::shared_ptr<GrouponTicket> ticket() const { return m_ticket; }
    bool isSubmitting() const { return m_submitting; }
    // Whether the page's report of the payment (its tickets) is on its way; a report meanwhile sends nothing.
    bool isGenerating() const { return m_generating; }
    const KeptSubmission& keptSubmission() const { return m_kept; }
    const std::string& name() const { return m_name; }
    const std::string& telno() const { return m_telno; }

    std::shared_ptr<CartCountButton> countButton() const { return m_countButton; }
    std::shared_ptr<ui::Label> goodsNameLabel() const { return m_goodsNameLabel; }
    std::shared_ptr<ui::Label> unitPriceLabel() const { return m_unitPriceLabel; }
    std::shared_ptr<ui::Label> totalLabel() const { return m_totalLabel; }
    std::shared_ptr<ui::Label> discountLabel() const { return m_discountLabel; }
    std::shared_ptr<ui::Label> payLabel() const { return m_payLabel; }
    std::shared_ptr<ui::Label> payMethodLabel() const { return m_payMethodLabel; }
    std::shared_ptr<ui::Label> contactLabel() const { return m_contactLabel; }
    std::shared_ptr<ui::Button> couponBtn() const { return m_couponBtn; }
    std::shared_ptr<ui::Button> payMethodBtn() const { return m_payMethodBtn; }
    std::shared_ptr<ui::Button> commitBtn() const { return m_commitBtn; }
    std::shared_ptr<ui::Label> keptNote() const { return m_keptNote; }

private:
    std::shared_ptr<GrouponOrderSubmitViewController> self();
    void buildViews();
    void recalculateDiscount();
    void refreshAmounts();
    void submitOrder();
    void sendKept();
    // Shows the kept submission and locks what it fixed, or gives the form back once nothing is kept.
    void showKept();
    void generateTickets();
    void push(std::shared_ptr<ui::ViewController> page);

    std::shared_ptr<GrouponOrder> m_gpOrder;
    std::weak_ptr<ui::ViewController> m_groupBuyListVC;
    int64_t m_allGoodsCount { 1 };
    int64_t m_unitCents { 0 };
    int64_t m_discountCents { 0 };
    // What the submitted order asked to be paid.
    int64_t m_payCentsSent { 0 };
    std::string m_couponIds;
    Coupon::List m_coupons;
    std::shared_ptr<GrouponTicket> m_ticket;
    std::string m_name;
    std::string m_telno; // as sent: empty when no phone is bound
    bool m_submitting { false };
    // The submission sent whose answer has not come, kept in the local store under its key.
    KeptSubmission m_kept { "rest/goodsModuleInfo", "uploadGoodsOrderForGroupBuy" };
    bool m_generating { false };
    std::string m_ticketsMadeFor; // the order whose tickets were shown

    std::shared_ptr<ui::View> m_contentView;
    std::shared_ptr<CartCountButton> m_countButton;
    std::shared_ptr<ui::Label> m_goodsNameLabel;
    std::shared_ptr<ui::Label> m_unitPriceLabel;
    std::shared_ptr<ui::Label> m_totalLabel;
    std::shared_ptr<ui::Label> m_discountLabel;
    std::shared_ptr<ui::Label> m_payLabel;
    std::shared_ptr<ui::Label> m_payMethodLabel;
    std::shared_ptr<ui::Label> m_contactLabel;
    std::shared_ptr<ui::Button> m_couponBtn;
    std::shared_ptr<ui::Button> m_payMethodBtn;
    std::shared_ptr<ui::Button> m_commitBtn;
    std::shared_ptr<ui::Label> m_keptNote;
    std::vector<std::shared_ptr<ui::Label>> m_captions;
    std::vector<std::shared_ptr<ui::View>> m_hairlines;
};
