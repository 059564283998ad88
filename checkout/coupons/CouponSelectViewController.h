#pragma once

#include "app/BaseViewController.h"
#include "checkout/coupons/Coupon.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
}

// The coupon picker of the order pages ("选择优惠券"). It asks the server which of the resident's coupons
// apply to the goods its opener names and lets the resident tick them: welfare coupons combine with each
// other, and of every other kind one coupon at a time. Confirming hands the ticked coupons back by block and
// pops the page, but never welfare coupons together with another kind.
class CouponSelectViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    using SelectCouponsBlock = std::function<void(const Coupon::List&)>;

    static constexpr const char* MixedKindsMessage = "亲，福利券和代金券不能同时使用哦！";

    std::string className() const override { return "CouponSelectViewController"; }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The goods or service ids, several joined by "|".
    const std::string& goodsId() const { return m_goodsId; }
    void setGoodsId(std::string goodsId) { m_goodsId = std::move(goodsId); }
    // Coupons chosen before: they start ticked.
    void setSelectCouponIds(std::vector<std::string> ids) { m_selectCouponIds = std::move(ids); }
    // Coupons the same order uses elsewhere: they are not listed.
    void setOtherSelectCouponIds(std::vector<std::string> ids) { m_otherSelectCouponIds = std::move(ids); }
    void setSelectCouponsBlock(SelectCouponsBlock block) { selectCouponsBlock = std::move(block); }
    SelectCouponsBlock selectCouponsBlock;

    const Coupon::List& couponDataArray() const { return m_couponDataArray; }
    const Coupon::List& selectCoupons() const { return m_selectCoupons; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> confirmBtn() const { return m_confirmBtn; }

    void getCouponsFromServer();
    // Ticks or unticks the listed coupon at the index under the welfare and one-coupon rules.
    void selectCouponAtIndex(size_t index);
    void confirmBtnClickHandler();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void takeCoupons(const Coupon::List& coupons);

    std::string m_goodsId;
    std::vector<std::string> m_selectCouponIds;
    std::vector<std::string> m_otherSelectCouponIds;
    Coupon::List m_couponDataArray;
    Coupon::List m_selectCoupons;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::Button> m_confirmBtn;
};
