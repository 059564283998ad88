#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class AttributedString;
class Label;
class View;
}

// The shared page that reports how a submission or a payment ended: the big result line, the detail line
// and, after a payment, the notice of gifted vouchers. It leads back to the main interface, to the resident's
// coupons and to the list that matches where it came from.
class CommitResultViewController : public BaseViewController {
public:
    // Where the page came from.
    enum Origin : int {
        repairPost = 0,
        serviceBooking = 1,
        goodsOrder = 2,
        paymentFailed = 3,
        homeServiceWebOrder = 4,
    };

    // The page as the order pages push it: where it came from, its two lines and the vouchers the payment
    // announced (empty for none).
    static std::shared_ptr<CommitResultViewController> make(
        int eFromViewID, std::string resultTitle, std::string resultDesc, std::string couponsStr = {})
    {
        auto page = std::make_shared<CommitResultViewController>();
        page->setEFromViewID(eFromViewID);
        page->setResultTitle(std::move(resultTitle));
        page->setResultDesc(std::move(resultDesc));
        page->setCouponsStr(std::move(couponsStr));
        return page;
    }

    std::string className() const override { return "CommitResultViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    int eFromViewID() const { return m_eFromViewID; }
    void setEFromViewID(int id) { m_eFromViewID = id; }
    const std::string& resultTitle() const { return m_resultTitle; }
    void setResultTitle(std::string title) { m_resultTitle = std::move(title); }
    const std::string& resultDesc() const { return m_resultDesc; }
    void setResultDesc(std::string desc) { m_resultDesc = std::move(desc); }
    const std::string& couponsStr() const { return m_couponsStr; }
    void setCouponsStr(std::string coupons) { m_couponsStr = std::move(coupons); }

    // The button actions.
    void toRootView();
    void myCouponButtonClicked();
    void toMyCase();

    // The voucher notice as shown, empty while hidden.
    std::string couponNoticeText() const;
    bool couponNoticeShown() const;
    const ui::AttributedString* couponNoticeAttributed() const;

private:
    int m_eFromViewID { 0 };
    std::string m_resultTitle;
    std::string m_resultDesc;
    std::string m_couponsStr;

    std::shared_ptr<ui::Label> m_resultTitleLabel;
    std::shared_ptr<ui::Label> m_resultDescLabel;
    std::shared_ptr<ui::View> m_getCouponInfoView;
    std::shared_ptr<ui::Label> m_getCouponInfoLabel;
};
