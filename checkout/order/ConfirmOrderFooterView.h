#pragma once

#include "platform/ui/View.h"

#include <array>
#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class TextView;
}

// The footer of one seller group of the confirm-order page: the group's units and total, the special-offer
// saving and coupon rows (each shown only when it applies), and the delivery, payment type and remark rows,
// whose taps run the blocks the page sets. The remark box only shows the remark: the remark page writes it.
class ConfirmOrderFooterView : public ui::View {
public:
    static constexpr double RowHeight = 44;
    using Block = std::function<void()>;

    ConfirmOrderFooterView();

    const char* className() const override { return "ConfirmOrderFooterView"; }
    void layoutSubviews() override;

    // The height of a footer with the optional rows shown or not.
    static double heightFor(bool specialOffer, bool coupon);

    void showSpecialOffer(bool show);
    void showCouponView(bool show);
    bool specialOfferShown() const { return m_showSpecialOffer; }
    bool couponViewShown() const { return m_showCoupon; }

    void deliverMethodBtnClickHandler();
    void selectCouponBtnClickHandler();
    void paymentTypeButtonClicked();
    void remarkBtnClickHandler();

    Block selectExpressTypeBlock;
    Block selectCouponBlock;
    Block selectPaymentTypeBlock;
    Block writeRemarkBlock;

    std::shared_ptr<ui::Label> goodsCount() const { return m_goodsCount; }
    std::shared_ptr<ui::Label> goodsPrice() const { return m_goodsPrice; }
    std::shared_ptr<ui::View> discountView() const { return m_discountView; }
    std::shared_ptr<ui::Label> discountLabel() const { return m_discountLabel; }
    std::shared_ptr<ui::View> couponView() const { return m_couponView; }
    std::shared_ptr<ui::Label> couponLabel() const { return m_couponLabel; }
    std::shared_ptr<ui::Label> deliverMethodLabel() const { return m_deliverMethodLabel; }
    std::shared_ptr<ui::Label> paymentTypeLabel() const { return m_paymentTypeLabel; }
    std::shared_ptr<ui::Label> remarkLabel() const { return m_remarkLabel; }
    std::shared_ptr<ui::TextView> remarkTextView() const { return m_remarkTextView; }
    std::shared_ptr<ui::Button> deliverMethodButton() const { return m_deliverButton; }
    std::shared_ptr<ui::Button> couponButton() const { return m_couponButton; }
    std::shared_ptr<ui::Button> paymentTypeButton() const { return m_paymentButton; }
    std::shared_ptr<ui::Button> remarkButton() const { return m_remarkButton; }

private:
    // A white row with a caption on the left, a value label on the right and a button over all of it.
    std::shared_ptr<ui::View> makeRow(const std::string& caption, std::shared_ptr<ui::Label>& value,
        std::shared_ptr<ui::Button>* button, void (ConfirmOrderFooterView::*action)());

    bool m_showSpecialOffer { false };
    bool m_showCoupon { false };
    std::shared_ptr<ui::View> m_summaryView;
    std::shared_ptr<ui::Label> m_goodsCount;
    std::shared_ptr<ui::Label> m_goodsPrice;
    std::shared_ptr<ui::View> m_discountView;
    std::shared_ptr<ui::Label> m_discountLabel;
    std::shared_ptr<ui::View> m_couponView;
    std::shared_ptr<ui::Label> m_couponLabel;
    std::shared_ptr<ui::Button> m_couponButton;
    std::shared_ptr<ui::View> m_deliverView;
    std::shared_ptr<ui::Label> m_deliverMethodLabel;
    std::shared_ptr<ui::Button> m_deliverButton;
    std::shared_ptr<ui::View> m_paymentView;
    std::shared_ptr<ui::Label> m_paymentTypeLabel;
    std::shared_ptr<ui::Button> m_paymentButton;
    std::shared_ptr<ui::View> m_remarkView;
    std::shared_ptr<ui::Label> m_remarkLabel;
    std::shared_ptr<ui::TextView> m_remarkTextView;
    std::shared_ptr<ui::Button> m_remarkButton;
    std::array<std::shared_ptr<ui::View>, 6> m_hLines;
};
