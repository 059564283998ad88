#pragma once

#include "app/BaseViewController.h"
#include "app/PayMethodViewDelegate.h"
#include "app/PendingSubOrder.h"
#include "app/ShopCartModel.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ConfirmOrderFooterView;
class OrderAttachInfo;
class RoadData;

namespace ui {
class Button;
class Label;
}

// The confirm-order page ("提交订单") that settling the cart opens: the ticked goods lines grouped by seller,
// one section per seller with its own delivery method, payment type, coupons and remark, then the delivery
// contact and the totals. Submitting sends one sub-order per seller under one new main order number; the
// accepted groups leave the page and the local and server carts; when every sub-order of the submission is
// accepted, the amount of those sub-orders is paid under the main number, reported to the server, and the
// result page follows. Every sub-order is kept in the local store from before it is sent until it is accepted
// or refused (OrderSubmission.h); while one is kept, submitting sends the kept ones again under their own
// numbers instead of making a new submission. Money is held in whole cents.
class ConfirmOrderViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::ActionSheetDelegate,
                                   public PayMethodViewDelegate {
public:
    static constexpr const char* kOnlinePayment = "在线支付";
    static constexpr const char* kCashOnDelivery = "货到付款";
    static constexpr size_t kRemarkLimit { 200 };

    std::string className() const override { return "ConfirmOrderViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Set by the cart page before the push: its seller sections (every line, ticked or not), all its lines
    // (goods, then services; kept, not read) and the amount of the ticked goods (kept, not read).
    const std::vector<ShopCartModel::List>& cartGoodsArray() const { return m_cartGoodsArray; }
    void setCartGoodsArray(std::vector<ShopCartModel::List> sections) { m_cartGoodsArray = std::move(sections); }
    const ShopCartModel::List& cartArray() const { return m_cartArray; }
    void setCartArray(ShopCartModel::List lines) { m_cartArray = std::move(lines); }
    double totalVal() const { return m_totalVal; }
    void setTotalVal(double yuan) { m_totalVal = yuan; }

    // The groups left to order and, at the same index, their extras and payment types.
    const std::vector<ShopCartModel::List>& submitGoodsArray() const { return m_submitGoodsArray; }
    const std::vector<std::shared_ptr<OrderAttachInfo>>& orderInfoArray() const { return m_orderInfoArray; }
    const std::vector<std::vector<std::string>>& supportPaymentTypes() const { return m_supportPaymentTypes; }
    const std::vector<std::string>& paymentTypes() const { return m_paymentTypes; }
    const std::shared_ptr<RoadData>& roadData() const { return m_roadData; }
    bool isCallBack() const { return m_isCallBack; }
    int64_t allGoodsCount() const { return m_allGoodsCount; }
    int64_t allGoodsPriceCents() const { return m_allGoodsPriceCents; }
    int64_t shouldSubmitCount() const { return m_shouldSubmitCount; }
    int64_t hasSubmittedCount() const { return m_hasSubmittedCount; }
    int64_t hasReturnResultCount() const { return m_hasReturnResultCount; }
    const std::string& orderIds() const { return m_orderIds; }
    bool isSubmitting() const { return m_submitting; }

    void initBasicDataInfo();
    void updateAllOrderInfo();
    void defaultRoad();
    void contactBtnClickHandler();
    void submitBtnClickHandler();
    void submitOrderToServer();
    // Recomputes the coupon discount of one group from its coupon in force, its goods and its delivery price.
    void reCaculateDiscount(size_t section);
    // The coupon discount of a group in cents, never more than its goods and delivery together.
    static int64_t couponDiscountCents(const ShopCartModel::List& goods, const OrderAttachInfo& extras);

    // The section footers' actions, as their rows run them.
    void selectExpressType(size_t section);
    void selectCoupon(size_t section);
    void selectPaymentType(size_t section);
    void writeRemark(size_t section);
    // The footer last shown for a section (tests look at its texts).
    std::shared_ptr<ConfirmOrderFooterView> footerForSection(size_t section) const;

    // PayMethodViewDelegate
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentOkTodo() override;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;

    void clickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override
    {
        BaseViewController::clickedButtonAtIndex(alert, index);
    }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> tableFooter() const { return m_tableFooter; }
    std::shared_ptr<ui::Label> contactLabel() const { return m_contactLabel; }
    std::shared_ptr<ui::Label> addressLabel() const { return m_addressLabel; }
    std::shared_ptr<ui::Label> allGoodsCountLabel() const { return m_allGoodsCountLabel; }
    std::shared_ptr<ui::Label> allGoodsPriceLabel() const { return m_allGoodsPriceLabel; }
    std::shared_ptr<ui::Button> submitButton() const { return m_submitButton; }

private:
    // The submission on its way: its main number and what its accepted sub-orders cost.
    struct Submission {
        std::string mainOrderNo;
        int64_t payCents { 0 }; // accepted sub-orders paid online
        bool anyOnline { false };
        std::vector<std::string> subOrderNos; // the accepted ones
        std::vector<std::string> payOrderIds; // the operator's ids of the accepted ones paid online
        bool kept { false }; // kept sub-orders of an earlier submission, sent again
        std::vector<PendingSubOrder::Line> lines; // the cart lines it orders
    };

    std::shared_ptr<ConfirmOrderViewController> self();
    void buildTableFooter();
    void showRoad(const RoadData& road);
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    // One sub-order on its way, with the group on the page that it orders (none for a kept sub-order whose
    // group is not on this page).
    struct Outgoing {
        PendingSubOrder subOrder;
        std::shared_ptr<OrderAttachInfo> extras;
        ShopCartModel::List goods;
    };
    // The kept sub-orders of the first main number kept, each with the page's group of the same lines.
    std::vector<Outgoing> adoptKept(std::vector<PendingSubOrder> kept);
    void sendSubOrders(std::vector<Outgoing> outgoing, bool kept);
    std::optional<size_t> indexOf(const std::shared_ptr<OrderAttachInfo>& extras) const;
    void subOrderAccepted(const std::shared_ptr<OrderAttachInfo>& extras);
    void judgeIsHasSubmitSuccess();
    // Every sub-order of the submission was accepted: its payment, or the result page.
    void submissionAccepted();
    // What a settled kept submission ordered and which of the page's goods stay in the cart; none when it
    // ordered every goods on the page.
    std::optional<std::string> keptSubmissionNotice() const;
    void judgeIsHasAllReturnResult();

    std::vector<ShopCartModel::List> m_cartGoodsArray;
    ShopCartModel::List m_cartArray;
    double m_totalVal { 0 };

    std::vector<ShopCartModel::List> m_submitGoodsArray;
    std::vector<std::shared_ptr<OrderAttachInfo>> m_orderInfoArray;
    std::vector<std::vector<std::string>> m_supportPaymentTypes;
    std::vector<std::string> m_paymentTypes;
    std::shared_ptr<RoadData> m_roadData;
    bool m_isCallBack { false };
    int64_t m_allGoodsCount { 0 };
    int64_t m_allGoodsPriceCents { 0 };
    int64_t m_shouldSubmitCount { 0 };
    int64_t m_hasSubmittedCount { 0 };
    int64_t m_hasReturnResultCount { 0 };
    std::string m_orderIds;
    bool m_submitting { false };
    bool m_reporting { false };
    Submission m_submission;
    int64_t m_paidCents { 0 };
    size_t m_sheetSection { 0 };

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::Label> m_contactLabel;
    std::shared_ptr<ui::Label> m_addressLabel;
    std::shared_ptr<ui::Button> m_contactButton;
    std::shared_ptr<ui::Label> m_allGoodsCountLabel;
    std::shared_ptr<ui::Label> m_allGoodsPriceLabel;
    std::shared_ptr<ui::Button> m_submitButton;
    std::vector<std::weak_ptr<ConfirmOrderFooterView>> m_footers;
};
