#pragma once

#include "home/tab/CashCouponReply.h"

#include <functional>
#include <memory>
#include <string>

class HomeShakeToOpen;

namespace ui {
class View;
class ViewController;
}

// The cash coupon for a first sign-in to the app, as the home page offers it on every appearance: it asks
// the operator's marketing service whether the resident is due the coupon, asks it to hand the coupon out,
// and lays the gift picture over the whole window until the resident closes it. At most one picture is up
// at a time, however many answers come in; closing it takes it off the window.
// Create with std::make_shared; use on the main thread only.
class HomeCashCoupon : public std::enable_shared_from_this<HomeCashCoupon> {
public:
    static constexpr const char* kCheckPath { "appmarketactive/appcashcoupon/validateOwner.do?" };
    static constexpr const char* kHandOutPath { "appmarketactive/appcashcoupon/assignAppFirstLoginCashCoupon.do" };
    static constexpr const char* kAppType { "40" };

    // The page whose project goes with each request and whose view's height places the picture.
    explicit HomeCashCoupon(std::weak_ptr<ui::ViewController> page);

    // The page's project, read when a request is built.
    std::function<std::string()> projectId;
    // Run when the picture goes up and when its close button took it away.
    std::function<void()> overlayShown;
    std::function<void()> overlayClosed;

    // While the picture is up the shake gate is closed and shakes start nothing; closing it opens the gate.
    void closesGateOf(std::weak_ptr<HomeShakeToOpen> shake);

    // The check; its answer "code" "0" with "subCode" "10" sends the hand-out.
    void GivetokenYESorNO();
    // The hand-out; its answer "code" "0" with "subCode" "0" shows the picture.
    void giveToken();
    // Shows the picture over the application window, unless one is up already.
    void giveTokenviewUI();
    // The close button's action.
    void openBtn();

    bool isShowing() const;
    std::shared_ptr<ui::View> giveTokenview() const { return m_giveTokenview; }
    const CashCouponReply& YorNdict() const { return m_YorNdict; }
    const CashCouponReply& giveTokendict() const { return m_giveTokendict; }

private:
    using Answered = void (HomeCashCoupon::*)(const CashCouponReply&);
    void send(const char* path, const char* what, Answered answered);
    void didCheck(const CashCouponReply& reply);
    void didHandOut(const CashCouponReply& reply);

    std::weak_ptr<ui::ViewController> m_page;
    CashCouponReply m_YorNdict;
    CashCouponReply m_giveTokendict;
    std::shared_ptr<ui::View> m_giveTokenview;
};
