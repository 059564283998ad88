/*
 * Builds the bill payment page. It loads the house's prepaid and unpaid amounts, reads the amount
 * the resident types, and hands registering and paying to a BillPayment made for the bill road.
 * Confirm checks the amount, then postBillToServerForBuildingId checks sign-in and calls
 * registerThenPay with a new order number. The pay page reports back through paymentOkTodo or
 * paymentFailTodo, which forward to that same BillPayment. payableOrder passes the unpaid amount
 * last loaded.
 */
#include "home/bills/PayBillViewController.h"

#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/Screens.h"
#include "app/UserModel.h"
#include "home/bills/BillAmount.h"
#include "platform/ui/Button.h"
#include "platform/ui/EndEditingTapGestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

#include <algorithm>

namespace {

constexpr double kMargin = 15;
constexpr double kRowHeight = 44;
const ui::Color kOrange = ui::Color::rgb255(246, 131, 29);
const ui::Color kTextDark = ui::Color::rgb255(57, 57, 57);

std::shared_ptr<ui::Label> makeLabel(const std::string& text, double size, const ui::Color& color)
{
    auto label = ui::make<ui::Label>();
    label->setText(text);
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(color);
    return label;
}

// Returns the record's value for the key, or "0.0" when the key is missing or its value empty, so
// the labels always get a number after a load.
std::string amountOrZero(const Record& record, const char* key)
{
    auto found = record.find(key);
    return found == record.end() || found->second.empty() ? std::string("0.0") : found->second;
}

}

std::shared_ptr<PayBillViewController> PayBillViewController::self()
{
    // Works only while a shared_ptr owns the page.
    return std::static_pointer_cast<PayBillViewController>(shared_from_this());
}

void PayBillViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("缴纳费用");
    setNavBarLeftItemAsBackArrow();

    auto root = view();
    // The button actions capture a weak pointer so they don't keep the page alive; a tap after the
    // page is gone does nothing.
    std::weak_ptr<PayBillViewController> weak = self();
    m_prepayCaption = makeLabel("预存余额", 15, kTextDark);
    m_unpayCaption = makeLabel("待缴金额", 15, kTextDark);
    // The labels show the members' initial "0.0" until the summary request answers.
    m_prepayMoneyLabel = makeLabel("￥" + m_prepayMoney, 15, kOrange);
    m_unpayMoneyLabel = makeLabel("￥" + m_unpayMoney, 15, kOrange);
    m_payCaption = makeLabel("缴费金额", 15, kTextDark);
    m_payValue = ui::make<ui::TextField>();
    m_payValue->setPlaceholder("请输入缴费金额");
    m_payValue->setFont(ui::Font::systemFont(15));
    m_payValue->setKeyboardType(ui::KeyboardType::DecimalPad);
    m_payValue->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*m_payValue, 0.5, 3, ui::Color::rgb255(210, 210, 210));

    m_useCheckBox = ui::Button::make();
    m_useCheckBox->setTitle("  使用预存余额抵扣", ui::Normal);
    m_useCheckBox->setTitleColor(kTextDark, ui::Normal);
    m_useCheckBox->setImage(ui::Image::named("CheckBoxNorImg"), ui::Normal);
    m_useCheckBox->setImage(ui::Image::named("CheckBoxSelImg"), ui::Selected);
    m_useCheckBox->titleLabel()->setFont(ui::Font::systemFont(14));
    m_useCheckBox->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->useBtnClickHandler();
    });

    m_confirmBtn = ui::Button::make();
    m_confirmBtn->setTitle("确认缴费", ui::Normal);
    m_confirmBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_confirmBtn->setBackgroundColor(kOrange);
    Common::setRoundBorder(*m_confirmBtn, 0, 5, kOrange);
    m_confirmBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->confirmBtnClickHandler();
    });

    // Inserting at indexes 0, 1, 2 and so on places the parts at the bottom of the root's
    // subviews, in this order, beneath whatever the base view already holds.
    size_t index = 0;
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_prepayCaption, m_prepayMoneyLabel, m_unpayCaption,
             m_unpayMoneyLabel, m_payCaption, m_payValue, m_useCheckBox, m_confirmBtn })
        root->insertSubview(part, index++);

    ui::EndEditingTapGestureRecognizer::addTo(*root);

    // The summary is requested for the house set before the view loaded. Calling setBuildingId
    // after this point does not reload it.
    getBillGeneralInfoFromServerForBuildingId(m_buildingId);
}

void PayBillViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has made the parts; the confirm button is made last, so it
    // stands for all of them.
    if (!m_confirmBtn)
        return;
    double width = view()->bounds().width();
    double captionWidth = 80;
    // On a 375-wide view the value column is 375 − 30 − 80 = 265 wide, starting at x 95. The rows
    // sit at y 15 and 59, the pay row at 113 with its field inset 4 top and bottom, the check box
    // at 157, and the confirm button at 221.
    double valueWidth = std::max(0.0, width - 2 * kMargin - captionWidth);
    double y = kMargin;
    for (auto [caption, value] :
        { std::pair { m_prepayCaption, m_prepayMoneyLabel }, std::pair { m_unpayCaption, m_unpayMoneyLabel } }) {
        caption->setFrame(ui::Rect(kMargin, y, captionWidth, kRowHeight));
        value->setFrame(ui::Rect(kMargin + captionWidth, y, valueWidth, kRowHeight));
        y += kRowHeight;
    }
    y += 10;
    m_payCaption->setFrame(ui::Rect(kMargin, y, captionWidth, kRowHeight));
    m_payValue->setFrame(ui::Rect(kMargin + captionWidth, y + 4, valueWidth, kRowHeight - 8));
    y += kRowHeight;
    m_useCheckBox->setFrame(ui::Rect(kMargin, y, std::min(200.0, width - 2 * kMargin), kRowHeight));
    y += kRowHeight + 20;
    m_confirmBtn->setFrame(ui::Rect(kMargin, y, std::max(0.0, width - 2 * kMargin), kRowHeight));
}

// Flips the check box's selected state, which swaps it between the two images set in viewDidLoad.
void PayBillViewController::useBtnClickHandler() { m_useCheckBox->setSelected(!m_useCheckBox->isSelected()); }

void PayBillViewController::getBillGeneralInfoFromServerForBuildingId(const std::string& buildingId)
{
    // The reply handler holds a strong pointer, so the page stays alive until the reply arrives.
    auto page = self();
    // A GET of the house's payment list, read from its "payment" elements. Only the first element
    // supplies the two amounts, and a failed request leaves them unchanged.
    getArrayFromServer(
        "rest/chargeRecordInfo", "paymentList", std::string("GET"), Parameters { { "buildingId", buildingId } },
        "payment",
        [page](RecordList records) {
            // A reply without a summary leaves the amounts as they are.
            if (records.empty())
                return;
            page->m_prepayMoney = amountOrZero(records.front(), "prepaidAmount");
            page->m_unpayMoney = amountOrZero(records.front(), "unpaidAmount");
            page->m_prepayMoneyLabel->setText("￥" + page->m_prepayMoney);
            page->m_unpayMoneyLabel->setText("￥" + page->m_unpayMoney);
        },
        RequestFailure::toast());
}

void PayBillViewController::confirmBtnClickHandler()
{
    auto amount = BillAmount::read(m_payValue->text());
    // Text that fails to read only because it is too large to keep to the cent gets its own
    // message. Any other unreadable text, or an amount below the minimum, gets the minimum-amount
    // message.
    if (!amount && BillAmount::tooLarge(m_payValue->text())) {
        Common::showBottomToast(BillAmount::tooLargeText);
        return;
    }
    if (!amount || !amount->reachesMinimumPayment()) {
        Common::showBottomToast("最低缴费金额为0.1元");
        return;
    }
    // Each accepted confirm makes a fresh order number. The amount itself is read again from the
    // field in postBillToServerForBuildingId rather than passed on.
    postBillToServerForBuildingId(m_buildingId, PaymentTypeCode, Common::createPropertyBillOrderNo());
}

void PayBillViewController::postBillToServerForBuildingId(
    const std::string& buildingId, const std::string& payment, const std::string& tradeNo)
{
    // When called from confirm, this reads the same text that confirm has already checked.
    auto amount = BillAmount::readOrZero(m_payValue->text());
    auto user = LoginConfig::Instance().getUserInfo();
    auto ownerId = user ? Common::vaildString(user->userId()) : std::string();
    // A payment is registered for a signed-in resident only; without one the sign-in page opens instead.
    if (ownerId.empty()) {
        isGoToLogin();
        return;
    }
    auto page = self();
    // The page is both the page the pay page opens over and its delegate. registerThenPay takes
    // the delegate as a weak pointer, so that link does not keep the page alive.
    m_billPayment->registerThenPay(
        page, std::static_pointer_cast<PayMethodViewDelegate>(page), buildingId, ownerId, amount, payment, tradeNo);
}

// The result goes to the same BillPayment that registered the trade, so it reports the record it
// holds.
void PayBillViewController::paymentOkTodo() { m_billPayment->paid(self()); }

void PayBillViewController::paymentFailTodo() { m_billPayment->failed(); }

std::optional<PayMethodViewDelegate::PayableOrder> PayBillViewController::payableOrder() const
{
    // What the page showed the house owed when the resident paid towards it.
    return m_billPayment->payableOrder(BillAmount::readOrZero(m_unpayMoney).cents());
}
