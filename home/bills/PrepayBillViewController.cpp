/*
 * Builds the prepay page: one amount field, a balance label and a confirm button. Confirm checks
 * the typed amount, then registerPrepayment checks sign-in and the house and hands registering and
 * paying to a BillPayment made for the prepay road. m_registering blocks further confirms until
 * that exchange settles. The pay page's result comes back through paymentOkTodo or paymentFailTodo
 * to the same BillPayment, and payableOrder passes no owed amount.
 */
#include "home/bills/PrepayBillViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "app/UserModel.h"
#include "home/bills/PayBillViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kMargin = 15;
constexpr double kRowHeight = 44;
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kTextDark = ui::Color::rgb255(57, 57, 57);

}

std::shared_ptr<PrepayBillViewController> PrepayBillViewController::self()
{
    return std::static_pointer_cast<PrepayBillViewController>(shared_from_this());
}

void PrepayBillViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("预交费用");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    std::weak_ptr<PrepayBillViewController> weak = self();
    m_caption = ui::make<ui::Label>();
    m_caption->setText("预交金额");
    m_caption->setFont(ui::Font::systemFont(15));
    m_caption->setTextColor(kTextDark);
    m_prepayValue = ui::make<ui::TextField>();
    m_prepayValue->setPlaceholder("请输入预交金额");
    m_prepayValue->setFont(ui::Font::systemFont(15));
    m_prepayValue->setKeyboardType(ui::KeyboardType::DecimalPad);
    m_prepayValue->setBackgroundColor(ui::Color::whiteColor());
    // The page is the field's delegate, so it can enable confirm when editing starts and dismiss
    // the keypad on return.
    m_prepayValue->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    Common::setRoundBorder(*m_prepayValue, 0.5, 3, ui::Color::rgb255(210, 210, 210));
    m_balanceValue = ui::make<ui::Label>();
    m_balanceValue->setFont(ui::Font::systemFont(13));
    m_balanceValue->setTextColor(kTextDark);
    m_confirmBtn = ui::Button::make();
    m_confirmBtn->setTitle("确认预交", ui::Normal);
    m_confirmBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_confirmBtn->setBackgroundColor(kOrange);
    Common::setRoundBorder(*m_confirmBtn, 0, 5, kOrange);
    m_confirmBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->confirmBtnClickHandler();
    });
    // Inserting at rising indexes keeps the parts at the bottom of the root's subviews, in this
    // order.
    size_t index = 0;
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_caption, m_prepayValue, m_balanceValue, m_confirmBtn })
        root->insertSubview(part, index++);
}

void PrepayBillViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has made the parts; the confirm button, made last, stands
    // for all of them.
    if (!m_confirmBtn)
        return;
    double width = view()->bounds().width();
    double captionWidth = 80;
    m_caption->setFrame(ui::Rect(kMargin, kMargin, captionWidth, kRowHeight));
    // On a 375-wide view the field starts at x 95, is 265 wide and runs from y 19 to 55. The
    // balance line sits at y 59 with height 30, and the button at y 109.
    m_prepayValue->setFrame(
        ui::Rect(kMargin + captionWidth, kMargin + 4, std::max(0.0, width - 2 * kMargin - captionWidth), kRowHeight - 8));
    m_balanceValue->setFrame(ui::Rect(kMargin, kMargin + kRowHeight, std::max(0.0, width - 2 * kMargin), 30));
    m_confirmBtn->setFrame(ui::Rect(kMargin, kMargin + kRowHeight + 50, std::max(0.0, width - 2 * kMargin), kRowHeight));
}

void PrepayBillViewController::textFieldDidBeginEditing(ui::TextField&) { m_confirmBtn->setEnabled(true); }

bool PrepayBillViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Giving up first responder closes the keypad when return is pressed.
    field.resignFirstResponder();
    return true;
}

void PrepayBillViewController::confirmBtnClickHandler()
{
    const auto& text = m_prepayValue->text();
    // An empty field, or a registration still in flight, makes the tap do nothing, so a second tap
    // cannot register a second record before the first settles.
    if (text.empty() || m_registering)
        return;
    // An amount past what can be kept to the cent would reach the pay page as 0.
    if (BillAmount::tooLarge(text)) {
        Common::showBottomToast(BillAmount::tooLargeText);
        return;
    }
    // The prepayment is registered against the house before it is paid, so the money is tied to the house;
    // the operator keeps no record below the least payment.
    auto amount = BillAmount::read(text);
    if (!amount || !amount->reachesMinimumPayment()) {
        Common::showBottomToast("最低缴费金额为0.1元");
        return;
    }
    // Each accepted confirm gets a fresh order number, used as the trade number.
    registerPrepayment(*amount, Common::createPropertyBillOrderNo());
}

void PrepayBillViewController::registerPrepayment(const BillAmount& amount, const std::string& tradeNo)
{
    auto user = LoginConfig::Instance().getUserInfo();
    auto ownerId = user ? Common::vaildString(user->userId()) : std::string();
    // Without a signed-in owner, isGoToLogin is called and nothing is registered.
    if (ownerId.empty()) {
        isGoToLogin();
        return;
    }
    // Without a house the tap is ignored, and m_registering stays false.
    if (m_buildingId.empty())
        return;
    // Set before the request so that confirm is blocked. The settled callback clears it once the
    // operator has answered or the exchange has failed.
    m_registering = true;
    auto page = self();
    // The settled callback captures a strong pointer, so the page stays alive until it runs.
    m_billPayment->registerThenPay(page, std::static_pointer_cast<PayMethodViewDelegate>(page), m_buildingId, ownerId,
        amount, PayBillViewController::PaymentTypeCode, tradeNo, [page] { page->m_registering = false; });
}

void PrepayBillViewController::paymentOkTodo() { m_billPayment->paid(self()); }

void PrepayBillViewController::paymentFailTodo() { m_billPayment->failed(); }

std::optional<PayMethodViewDelegate::PayableOrder> PrepayBillViewController::payableOrder() const
{
    // No owed amount is passed, so the prepayment asks nothing about what the house owes.
    return m_billPayment->payableOrder();
}
