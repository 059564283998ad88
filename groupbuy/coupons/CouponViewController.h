#pragma once

#include "app/BaseViewController.h"
#include "checkout/coupons/Coupon.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CouponSupportInfo;

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// "我的优惠券": the resident's coupons in three tabs (usable, used, expired), ten a page behind
// pull-to-refresh and load-more; "添加" adds one by scanned or typed code (gift packs "X@Y" included), and a
// tapped coupon shows where it can be used. Its back arrow returns one page, or to the root of the stack when
// asked to.
//
// Every list load is numbered and only the answer to the latest counts, so a late answer of another tab
// changes nothing; nothing is fetched while signed out. Codes are bearer values: never logged, and a code that
// is not UTF-8 text is not sent. A check or support query forgets the previous answer before it asks.
class CouponViewController : public BaseViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate {
public:
    static constexpr int PageSize = 10;
    static constexpr const char* InvalidCouponText = "该优惠券无效或已被使用";
    static constexpr const char* BadCouponInfoText = "优惠券信息异常";

    std::string className() const override { return "CouponViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void navBarLeftItemBackBtnClick() override;
    void navBarRightItemClick() override;

    bool leftBtnBackToRoot() const { return m_leftBtnBackToRoot; }
    void setLeftBtnBackToRoot(bool toRoot) { m_leftBtnBackToRoot = toRoot; }
    // Kept for an older order page; this page never calls it.
    void setSelectCoupon(std::function<void(const std::shared_ptr<Coupon>&)> block) { m_selectCoupon = std::move(block); }

    void getCouponsFromServer();
    void refreshList();
    void loadMore();
    // The tab of a type code: "1" usable, "2" used, "3" expired.
    void selectTab(const std::string& state);
    // "扫描二维码" and "输入验证码" of the add sheet.
    void scanCode();
    void typeCode();
    // Checks a code with the server and shows the outcome.
    void checkCoupon(const std::string& code);
    void querySupport(const Coupon& coupon);
    void clickGetNewCoupon();

    const Coupon::List& couponDataArray() const { return m_couponDataArray; }
    const std::string& couponUseState() const { return m_couponUseState; }
    int64_t pageNum() const { return m_pageNum; }
    std::shared_ptr<Coupon> checkCouponData() const { return m_checkCouponData; }
    std::shared_ptr<CouponSupportInfo> couponSupportInfo() const { return m_couponSupportInfo; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::Button> tabButton(const std::string& state) const;
    bool popUpShown() const;
    std::shared_ptr<ui::Label> popUpViewTicketsTypeName() const { return m_popUpViewTicketsTypeName; }
    std::shared_ptr<ui::Label> popUpViewSellerName() const { return m_popUpViewSellerName; }
    std::shared_ptr<ui::Label> popUpViewEndDate() const { return m_popUpViewEndDate; }
    std::shared_ptr<ui::Label> popUpViewTicketAmount() const { return m_popUpViewTicketAmount; }
    std::shared_ptr<ui::Label> markLabel() const { return m_markLabel; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool willDecelerate) override;

private:
    std::shared_ptr<CouponViewController> self();
    void buildViews();
    void showTab(const std::string& state);
    void endRefreshing();
    void showPopUp(const Coupon& coupon);
    void push(std::shared_ptr<ui::ViewController> page);

    bool m_leftBtnBackToRoot { false };
    std::function<void(const std::shared_ptr<Coupon>&)> m_selectCoupon;
    Coupon::List m_couponDataArray;
    // The tab (couponUseState) the coupons held belong to; none before any came.
    std::optional<std::string> m_couponsState;
    std::string m_couponUseState { "1" };
    int64_t m_pageNum { 1 };
    uint64_t m_loadNumber { 0 };
    std::string m_couponCode;
    std::shared_ptr<Coupon> m_checkCouponData;
    std::shared_ptr<CouponSupportInfo> m_couponSupportInfo;
    double m_dragStartY { 0 };

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_headerView;
    std::vector<std::pair<std::string, std::shared_ptr<ui::Button>>> m_tabs;
    std::shared_ptr<ui::Label> m_markLabel;
    std::shared_ptr<ui::Button> m_popUpBgView;
    std::shared_ptr<ui::View> m_popUpView;
    std::shared_ptr<ui::ImageView> m_popUpViewIcon;
    std::shared_ptr<ui::ImageView> m_couponLogo;
    std::shared_ptr<ui::Label> m_popUpViewTicketsTypeName;
    std::shared_ptr<ui::Label> m_popUpViewSellerName;
    std::shared_ptr<ui::Label> m_popUpViewEndDate;
    std::shared_ptr<ui::Label> m_popUpViewTicketAmount;
    std::shared_ptr<ui::Button> m_popUpButton;
};
