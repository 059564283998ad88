/*
 * Builds the page that reports how a submission or payment ended: title and detail labels, a
 * voucher notice and three buttons. The labels' texts are set in viewWillAppear, while the notice
 * is built once in viewDidLoad from the first voucher entry in m_couponsStr. The button actions
 * read m_eFromViewID to pick the page they push, and the notice accessors report what the notice
 * shows.
 */
#include "checkout/CommitResultViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/MainViewController.h"
#include "app/Screens.h"
#include "home/repairs/MyPostRepairViewController.h"
#include "mall/services/ServiceOrderWebViewController.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

const ui::Color kTitleText = ui::Color::rgb255(51, 51, 51);
const ui::Color kDetailText = ui::Color::rgb255(120, 120, 120);
const ui::Color kAccent = ui::Color::rgb255(245, 164, 37);
const ui::Color kCouponLink = ui::Color::rgb255(0, 122, 255);
// Found in the notice text to colour those words as a link, so it must appear verbatim in
// couponNotice's format.
const char* const kCouponWords = "我的优惠券";

// The number a voucher entry holds under a key, whether the server sent it as a number or as text.
double numberIn(const nlohmann::json& entry, const char* key)
{
    // A missing key, another JSON type or text not starting with a number gives 0; "3" and 3 both
    // give 3.
    auto found = entry.find(key);
    if (found == entry.end())
        return 0;
    if (found->is_number())
        return found->get<double>();
    if (found->is_string()) {
        try {
            return std::stod(found->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

std::string couponNotice(long count, double price)
{
    // Count and price fill the template's two slots, the price to two decimals: count 2 and price
    // 5 print as 2 and 5.00.
    char text[256];
    std::snprintf(text, sizeof text, "亲，%li张%.2f元的代金券已入账，送的哟~\n请进入我的优惠券查看。", count, price);
    return text;
}

}

void CommitResultViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // A failed payment titles the page as a payment result; every other origin as a submission
    // result.
    setTitle(m_eFromViewID == paymentFailed ? "支付结果" : "提交结果");
    setNavBarLeftItemAsBackArrow();

    double width = ui::Window::screenSize().width;
    auto root = view();

    m_resultTitleLabel = ui::make<ui::Label>(ui::Rect(20, 40, width - 40, 30));
    m_resultTitleLabel->setFont(ui::Font::boldSystemFont(22));
    m_resultTitleLabel->setTextColor(kTitleText);
    m_resultTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    root->addSubview(m_resultTitleLabel);

    m_resultDescLabel = ui::make<ui::Label>(ui::Rect(20, 80, width - 40, 40));
    m_resultDescLabel->setFont(ui::Font::systemFont(15));
    m_resultDescLabel->setTextColor(kDetailText);
    m_resultDescLabel->setTextAlignment(ui::TextAlignment::Center);
    m_resultDescLabel->setNumberOfLines(0);
    root->addSubview(m_resultDescLabel);

    m_getCouponInfoView = ui::make<ui::View>(ui::Rect(0, 130, width, 60));
    m_getCouponInfoView->setBackgroundColor(ui::Color::whiteColor());
    m_getCouponInfoLabel = ui::make<ui::Label>(ui::Rect(20, 8, width - 40, 44));
    m_getCouponInfoLabel->setFont(ui::Font::systemFont(14));
    m_getCouponInfoLabel->setTextColor(kTitleText);
    m_getCouponInfoLabel->setNumberOfLines(0);
    m_getCouponInfoView->addSubview(m_getCouponInfoLabel);
    root->addSubview(m_getCouponInfoView);

    // Buttons hold the page weakly, so a tap after the page is gone does nothing.
    std::weak_ptr<CommitResultViewController> weak
        = std::static_pointer_cast<CommitResultViewController>(shared_from_this());
    struct Action {
        const char* caption;
        void (CommitResultViewController::*action)();
    };
    // The third button reads as posts when coming from a repair post, otherwise as orders.
    const Action actions[] = {
        { "返回首页", &CommitResultViewController::toRootView },
        { "我的优惠券", &CommitResultViewController::myCouponButtonClicked },
        { m_eFromViewID == repairPost ? "我的报事" : "我的订单", &CommitResultViewController::toMyCase },
    };
    // Three equal buttons between 20-point margins with 10-point gaps: on a 375-point screen each
    // is (375 - 60) / 3 = 105 wide, at x 20, 135 and 250.
    double buttonWidth = (width - 40 - 20) / 3;
    for (size_t i = 0; i < std::size(actions); ++i) {
        auto button = ui::Button::make(ui::Rect(20 + static_cast<double>(i) * (buttonWidth + 10), 210, buttonWidth, 40));
        button->setTitle(actions[i].caption);
        // The first button is filled with the accent colour, the other two outlined in it.
        button->setTitleColor(i == 0 ? ui::Color::whiteColor() : kAccent);
        button->setBackgroundColor(i == 0 ? kAccent : ui::Color::whiteColor());
        Common::setRoundBorder(*button, 0.5, 5, kAccent);
        auto action = actions[i].action;
        button->addAction(ui::ControlEvent::TouchUpInside, [weak, action](ui::Control&) {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        root->addSubview(button);
    }

    // Only the first voucher entry counts; anything that is not a list of objects leaves the notice hidden.
    std::optional<nlohmann::json> first;
    if (!m_couponsStr.empty()) {
        auto parsed = Common::getArrayFromJson(m_couponsStr);
        if (parsed && parsed->is_array() && !parsed->empty() && parsed->front().is_object())
            first = parsed->front();
    }
    // The count is truncated, so 2.9 gives 2; a missing or unreadable count gives 0 and hides the
    // notice.
    long count = first ? static_cast<long>(numberIn(*first, "couponsNum")) : 0;
    if (count == 0) {
        m_getCouponInfoView->setHidden(true);
        return;
    }
    ui::AttributedString notice(couponNotice(count, numberIn(*first, "price")));
    auto words = notice.string().find(kCouponWords);
    if (words != std::string::npos) {
        // Attribute ranges are in UTF-16 units, so the byte offset from find becomes the UTF-16
        // length of the text before it.
        auto location = ui::utf16Length(notice.string().substr(0, words));
        notice.addAttributes(location, ui::utf16Length(kCouponWords), ui::TextAttributes { .color = kCouponLink });
    }
    m_getCouponInfoLabel->setAttributedText(std::move(notice));
    m_getCouponInfoView->setHidden(false);
}

void CommitResultViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Set on every appearance, so a title or detail changed before the page reappears is shown.
    m_resultTitleLabel->setText(m_resultTitle);
    m_resultDescLabel->setText(m_resultDesc);
}

std::string CommitResultViewController::couponNoticeText() const
{
    // Empty while the notice is hidden, even if the label still holds text.
    if (!couponNoticeShown())
        return {};
    return m_getCouponInfoLabel->text();
}

bool CommitResultViewController::couponNoticeShown() const
{
    // False before viewDidLoad has built the notice view.
    return m_getCouponInfoView && !m_getCouponInfoView->isHidden();
}

const ui::AttributedString* CommitResultViewController::couponNoticeAttributed() const
{
    // Null while hidden or when the label has no attributed text.
    if (!couponNoticeShown() || !m_getCouponInfoLabel->attributedText())
        return nullptr;
    return &*m_getCouponInfoLabel->attributedText();
}

void CommitResultViewController::toRootView()
{
    auto* app = Common::appDelegate();
    // Prefers the app delegate's window and falls back to the key window; with neither it only
    // logs.
    auto* window = app && app->window() ? app->window().get() : ui::Window::keyWindow();
    if (!window) {
        foundation::Log::warning("no window to show the tab shell in");
        return;
    }
    // A new main controller replaces the window's root rather than popping this page.
    window->setRootViewController(std::make_shared<MainViewController>());
}

void CommitResultViewController::myCouponButtonClicked()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    // Opens the coupon list through the registry's myCouponsBackToRoot entry; when no page comes
    // back, nothing is pushed.
    if (auto page = Screens::make(Screens::shared().myCouponsBackToRoot, "CouponViewController"))
        navigation->pushViewController(page, true);
}

void CommitResultViewController::toMyCase()
{
    auto* navigation = navigationController();
    if (!navigation)
        return;
    std::shared_ptr<ui::ViewController> page;
    // Repair posts open the posts list with left op 1, service bookings the orders list at 1,
    // goods orders and failed payments at 0, home-service web orders the web list of type 1; any
    // other origin pushes nothing.
    switch (m_eFromViewID) {
    case repairPost: {
        auto posts = std::make_shared<MyPostRepairViewController>();
        posts->setLeftOp(1);
        page = posts;
        break;
    }
    case serviceBooking:
        page = Screens::make(Screens::shared().myOrders, "PersonalCenterMyOrderViewController", 1);
        break;
    case goodsOrder:
    case paymentFailed:
        page = Screens::make(Screens::shared().myOrders, "PersonalCenterMyOrderViewController", 0);
        break;
    case homeServiceWebOrder: {
        auto orders = std::make_shared<ServiceOrderWebViewController>();
        orders->setOrderType(1);
        page = orders;
        break;
    }
    default:
        return;
    }
    if (page)
        navigation->pushViewController(page, true);
}
