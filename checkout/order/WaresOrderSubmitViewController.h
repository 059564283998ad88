#pragma once

#include "account/addresses/RoadData.h"
#include "app/BaseViewController.h"
#include "app/PayMethodViewDelegate.h"
#include "app/PendingSubOrder.h"
#include "checkout/cart/CartCountButton.h"
#include "checkout/coupons/Coupon.h"
#include "checkout/order/ExpressTypeModel.h"
#include "mall/WaresDetail.h"
#include "mall/detail/WaresOrderSubmitting.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class TableView;
class View;
}

// The buy-now order page ("提交订单") of one goods: quantity, delivery method, payment type, coupons, the
// delivery contact and a remark, with a running total. Submitting sends one sub-order under a new main order
// number ("uploadOrderDetailForGoodsModel"), pays through the pay-method page (or at once when nothing is
// left to pay), tells the server of the payment ("payOrderByOrderNo") and ends on the result page. Money
// is kept in whole cents; the contact of the last submitted order is kept under "lastAddress<userId>". The
// sub-order is kept in the local store until its outcome is known, and a kept one is sent again (or settled)
// before anything new is ordered; settling another submission's tells the resident that this goods was not
// ordered yet.
class WaresOrderSubmitViewController : public BaseViewController,
                                       public WaresOrderSubmitting,
                                       public CartCountButtonDelegate,
                                       public PayMethodViewDelegate {
public:
    static constexpr const char* kNoAddress = "请选择联系地址";
    static constexpr const char* kNoContact = "请选择联系人";
    // The contact label when neither contact road answered; the address label then says the failure.
    static constexpr const char* kContactNotLoaded = "联系人未能加载";
    static constexpr const char* kNoRemark = "请填写";
    static constexpr const char* kFreeDelivery = "全场包邮";
    static constexpr double kHeaderHeight { 315 };
    static constexpr double kFooterHeight { 153 };

    std::string className() const override { return "WaresOrderSubmitViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void setWaresDetail(std::shared_ptr<WaresDetail> detail) override { m_waresDetail = std::move(detail); }
    void setPaymentTypes(std::vector<std::string> paymentTypes) override { m_paymentTypes = std::move(paymentTypes); }
    void setRemainCount(std::string remainCount) override { m_remainCount = std::move(remainCount); }

    const std::shared_ptr<WaresDetail>& waresDetail() const { return m_waresDetail; }
    const std::vector<std::string>& paymentTypes() const { return m_paymentTypes; }
    const std::string& remainCount() const { return m_remainCount; }

    // The row actions and the submit button.
    void toSelContact();
    void toSelExpress();
    void toSelPayment();
    void toSelCoupon();
    void toEditRemark();
    void submitOrderToServer();

    // The stepper's report.
    void cartCountChange(int64_t count) override;
    // The pay-method page's outcome.
    void paymentOkTodo() override;
    using PayMethodViewDelegate::paymentOkTodo;
    void paymentFailTodo() override;
    std::optional<PayableOrder> payableOrder() const override;

    // The coupon picker's choice and the delivery picker's choice, as their blocks hand them back.
    void takeCoupons(const Coupon::List& coupons);
    void takeExpress(const ExpressTypeModel& express);
    // The address book's pick.
    void takeContact(const RoadData& road);

    // The delivery methods the goods offers: entries split at "@tazu@", the first of a name kept.
    std::vector<std::shared_ptr<ExpressTypeModel>> expressList() const;

    const std::optional<RoadData>& useRoad() const { return m_useRoad; }
    const std::shared_ptr<ExpressTypeModel>& useExpress() const { return m_useExpress; }
    const std::shared_ptr<Coupon>& useCoupon() const { return m_useCoupon; }
    const std::string& couponIds() const { return m_couponIds; }
    int64_t discountCents() const { return m_discountCents; }
    int64_t allGoodsPriceCents() const { return m_allGoodsPriceCents; }
    const std::string& payMethod() const { return m_payMethod; }
    const std::string& mOrderNo() const { return m_mOrderNo; }
    bool isSubmitting() const { return m_submitting; }
    bool isReportingPayment() const { return m_reporting; }

    std::shared_ptr<CartCountButton> cartCountButton() const { return m_cartCountButton; }
    std::shared_ptr<ui::Label> unitPrice() const { return m_unitPrice; }
    std::shared_ptr<ui::Label> shopTitle() const { return m_shopTitle; }
    std::shared_ptr<ui::Label> wareName() const { return m_wareName; }
    std::shared_ptr<ui::View> wareLabelView() const { return m_wareLabelView; }
    std::shared_ptr<ui::Label> allWareCount() const { return m_allWareCount; }
    std::shared_ptr<ui::View> specialPriceBg() const { return m_specialPriceBg; }
    std::shared_ptr<ui::Label> specialOfferPriceLabel() const { return m_specialOfferPriceLabel; }
    std::shared_ptr<ui::View> couponBg() const { return m_couponBg; }
    std::shared_ptr<ui::Label> couponLabel() const { return m_couponLabel; }
    std::shared_ptr<ui::Label> expressLabel() const { return m_expressLabel; }
    std::shared_ptr<ui::Label> paymentLabel() const { return m_paymentLabel; }
    std::shared_ptr<ui::Label> contactLabel() const { return m_contactLabel; }
    std::shared_ptr<ui::Label> addressLabel() const { return m_addressLabel; }
    std::shared_ptr<ui::Label> remarks() const { return m_remarks; }
    std::shared_ptr<ui::Label> allGoodsPriceLabel() const { return m_allGoodsPriceLabel; }
    std::shared_ptr<ui::Button> submitButton() const { return m_submitButton; }
    std::shared_ptr<ui::Button> rowButton(const std::string& name) const;

private:
    std::shared_ptr<WaresOrderSubmitViewController> self();
    void buildHeader();
    void buildFooter();
    void layoutHeader();
    std::shared_ptr<ui::View> addRow(ui::View& parent, const std::string& name, const std::string& caption,
        std::shared_ptr<ui::Label>& value, void (WaresOrderSubmitViewController::*action)());
    void getDefaultUser();
    void getBuildLocation();
    void showContact();
    void contactNotLoaded(const RequestError& error);
    void initSpecialOffer();
    void refreshCouponView();
    void displayWareInfo();
    void reCaculateDiscount();
    void freshDiscount();
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    std::string lastAddressKey() const;
    int64_t expressCents() const;
    std::string remarkText() const;
    std::string rst() const;
    // Sends the kept sub-order; its answer goes to submitted().
    void send(const PendingSubOrder& subOrder);
    void submitted(const RecordList& reply);

    std::shared_ptr<WaresDetail> m_waresDetail;
    std::vector<std::string> m_paymentTypes;
    std::string m_remainCount;

    std::optional<RoadData> m_useRoad;
    std::shared_ptr<ExpressTypeModel> m_useExpress;
    std::shared_ptr<Coupon> m_useCoupon;
    std::shared_ptr<Coupon> m_selectedCoupon;
    std::string m_couponIds;
    int64_t m_discountCents { 0 };
    int64_t m_allGoodsPriceCents { 0 };
    // What the order sent costs: the amount paid and reported once it is accepted.
    int64_t m_orderCents { 0 };
    std::string m_payMethod;
    std::string m_mOrderNo;
    std::string m_sOrderNo; // the sub-order last answered
    std::string m_orderId; // the operator's id of the order it made
    bool m_submitting { false };
    bool m_reporting { false };

    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::View> m_tableHead;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<CartCountButton> m_cartCountButton;
    std::shared_ptr<ui::ImageView> m_wareImage;
    std::shared_ptr<ui::Label> m_wareName;
    std::shared_ptr<ui::Label> m_unitPrice;
    std::shared_ptr<ui::Label> m_shopTitle;
    std::shared_ptr<ui::View> m_wareLabelView;
    std::shared_ptr<ui::View> m_cartCountView;
    std::shared_ptr<ui::Label> m_allWareCount;
    std::shared_ptr<ui::View> m_specialPriceBg;
    std::shared_ptr<ui::Label> m_specialOfferPriceLabel;
    std::shared_ptr<ui::View> m_couponBg;
    std::shared_ptr<ui::Label> m_couponLabel;
    std::shared_ptr<ui::View> m_expressBg;
    std::shared_ptr<ui::Label> m_expressLabel;
    std::shared_ptr<ui::View> m_paymentBg;
    std::shared_ptr<ui::Label> m_paymentLabel;
    std::shared_ptr<ui::Label> m_contactLabel;
    std::shared_ptr<ui::Label> m_addressLabel;
    std::shared_ptr<ui::Label> m_remarks;
    std::shared_ptr<ui::Label> m_allGoodsPriceLabel;
    std::shared_ptr<ui::Button> m_submitButton;
    std::vector<std::pair<std::string, std::shared_ptr<ui::Button>>> m_rowButtons;
};
