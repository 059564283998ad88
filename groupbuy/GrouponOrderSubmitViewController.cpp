#include "groupbuy/GrouponOrderSubmitViewController.h"

#include "app/Changes.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PaymentKeeper.h"
#include "app/ShopCartModel.h"
#include "checkout/CommitResultViewController.h"
#include "checkout/coupons/CouponSelectViewController.h"
#include "checkout/payment/PayMethodViewController.h"
#include "groupbuy/GrouponOrder.h"
#include "groupbuy/GrouponPurchaseSuccessViewController.h"
#include "orders/records/GrouponTicket.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr const char* kOnlinePayment = "在线支付";
constexpr const char* kSubmitRefused = "提交订单失败";
constexpr double kRow = 44;
constexpr double kMargin = 15;
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };
const ui::Color kTextDark { ui::Color::rgb255(57, 57, 57) };
const ui::Color kLineGrey { ui::Color::rgb255(221, 221, 221) };

std::string text(const std::optional<std::string>& value) { return value.value_or(std::string()); }

std::string money(int64_t cents) { return "￥" + ShopCartModel::priceText(cents); }

int64_t wholeNumber(const std::optional<std::string>& value) { return ShopCartModel::priceCents(value) / 100; }

// The parts of a submission's "goodsId:unit price:count".
struct DealLine {
    std::string goodsId;
    std::string unitPrice;
    int64_t count { 0 };
};

DealLine dealLine(const std::string& goodsIds)
{
    DealLine line;
    auto first = goodsIds.find(':');
    auto second = first == std::string::npos ? std::string::npos : goodsIds.find(':', first + 1);
    line.goodsId = goodsIds.substr(0, first);
    if (second == std::string::npos)
        return line;
    line.unitPrice = goodsIds.substr(first + 1, second - first - 1);
    line.count = wholeNumber(goodsIds.substr(second + 1));
    return line;
}

std::string contactText(const std::string& name, const std::string& telno)
{
    // The notice is for the eye only: no phone is sent as no phone.
    auto shownPhone = telno.empty() ? std::string(GrouponOrderSubmitViewController::NoBindPhoneText) : telno;
    return name.empty() ? shownPhone : name + "   " + shownPhone;
}

std::shared_ptr<ui::Label> makeLabel(const std::string& value, const ui::Color& colour, ui::TextAlignment alignment)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(colour);
    label->setTextAlignment(alignment);
    label->setText(value);
    return label;
}

}

std::shared_ptr<GrouponOrderSubmitViewController> GrouponOrderSubmitViewController::self()
{
    return std::static_pointer_cast<GrouponOrderSubmitViewController>(shared_from_this());
}

void GrouponOrderSubmitViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setNavBarLeftItemAsBackArrow();
    setTitle("提交订单");
    m_allGoodsCount = 1;
    m_discountCents = 0;
    m_couponIds.clear();
    m_unitCents = m_gpOrder ? std::max<int64_t>(ShopCartModel::priceCents(m_gpOrder->totalMoney), 0) : 0;
    buildViews();

    auto& login = LoginConfig::Instance();
    m_name = login.userName();
    m_telno = login.getBindPhone().value_or("");
    m_goodsNameLabel->setText(m_gpOrder ? text(m_gpOrder->goodsName) : std::string());

    // A submission of this deal whose answer never came (the page was left, or the app ended) is taken up and
    // shown: the next tap sends it again under its key, so an order it made is answered as made, never made twice.
    auto deal = m_gpOrder ? text(m_gpOrder->goodsIds) : std::string();
    m_kept.takeUp([&deal](const PendingSubOrder& kept) {
        return !deal.empty() && dealLine(kept.param("goodsIds")).goodsId == deal;
    });
    showKept();
}

void GrouponOrderSubmitViewController::showKept()
{
    bool kept = m_kept.isKept();
    for (auto& control : { m_countButton->minusBtn(), m_countButton->plusBtn(), m_couponBtn })
        control->setEnabled(!kept);
    m_countButton->countTextField()->setEnabled(!kept);
    m_countButton->setAlpha(kept ? 0.4 : 1);
    m_keptNote->setHidden(!m_kept.isConfirming());
    view()->setNeedsLayout();
    if (!kept) {
        // The form is the resident's again, from what it last held. The coupons are those chosen on this page: a
        // submission taken up names ids of coupons this page never saw, so none of them stays.
        m_couponIds.clear();
        for (auto& coupon : m_coupons)
            m_couponIds += (m_couponIds.empty() ? "" : ",") + text(coupon->cpId());
        m_unitPriceLabel->setText(money(m_unitCents));
        m_contactLabel->setText(contactText(m_name, m_telno));
        recalculateDiscount();
        refreshAmounts();
        return;
    }
    // What was sent, as it was sent: the count stays with the form, the rest is shown from the submission.
    auto line = dealLine(m_kept.param("goodsIds"));
    m_allGoodsCount = std::clamp<int64_t>(line.count, CartCountButton::MinCount, CartCountButton::MaxCount);
    m_countButton->initCartCount(m_allGoodsCount);
    m_unitPriceLabel->setText(money(ShopCartModel::priceCents(line.unitPrice)));
    m_totalLabel->setText(money(ShopCartModel::priceCents(m_kept.param("totalMoney"))));
    m_discountLabel->setText("-" + money(ShopCartModel::priceCents(m_kept.param("couponsMoney"))));
    m_payLabel->setText(money(ShopCartModel::priceCents(m_kept.param("payMoney"))));
    m_contactLabel->setText(contactText(m_kept.param("linkName"), m_kept.param("linkTel")));
}

void GrouponOrderSubmitViewController::buildViews()
{
    std::weak_ptr<GrouponOrderSubmitViewController> weak = self();
    auto tap = [weak](void (GrouponOrderSubmitViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                (page.get()->*action)();
        };
    };
    m_contentView = ui::make<ui::View>();
    m_contentView->setBackgroundColor(ui::Color::whiteColor());
    view()->insertSubview(m_contentView, 0);

    m_goodsNameLabel = makeLabel("", kTextDark, ui::TextAlignment::Left);
    m_unitPriceLabel = makeLabel("", kOrange, ui::TextAlignment::Right);
    m_totalLabel = makeLabel("", kOrange, ui::TextAlignment::Right);
    m_discountLabel = makeLabel("", kOrange, ui::TextAlignment::Right);
    m_payLabel = makeLabel("", kOrange, ui::TextAlignment::Right);
    m_payMethodLabel = makeLabel(kOnlinePayment, kTextDark, ui::TextAlignment::Right);
    m_contactLabel = makeLabel("", kTextDark, ui::TextAlignment::Right);
    m_countButton = CartCountButton::instanceCartButton();
    m_countButton->initCartCount(1);
    m_countButton->setDelegate(std::static_pointer_cast<CartCountButtonDelegate>(self()));
    for (auto* caption : { "单价", "数量", "总价", "优惠券", "支付方式", "联系人", "应付金额" })
        m_captions.push_back(makeLabel(caption, kTextDark, ui::TextAlignment::Left));
    m_couponBtn = ui::Button::make();
    m_couponBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&GrouponOrderSubmitViewController::toCoupon));
    m_payMethodBtn = ui::Button::make();
    m_payMethodBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&GrouponOrderSubmitViewController::clickPayment));
    m_commitBtn = ui::Button::make();
    m_commitBtn->setTitle("提交订单", ui::Normal);
    m_commitBtn->setTitleColor(ui::Color::whiteColor(), ui::Normal);
    m_commitBtn->setBackgroundColor(kOrange);
    m_commitBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&GrouponOrderSubmitViewController::clickCommit));
    m_keptNote = KeptSubmission::makeNote();
    view()->addSubview(m_keptNote);

    for (auto& each :
        std::initializer_list<std::shared_ptr<ui::View>> { m_goodsNameLabel, m_unitPriceLabel, m_countButton,
            m_totalLabel, m_discountLabel, m_payMethodLabel, m_contactLabel, m_payLabel, m_couponBtn, m_payMethodBtn })
        m_contentView->addSubview(each);
    for (auto& caption : m_captions)
        m_contentView->addSubview(caption);
    for (int i = 0; i < 8; ++i) {
        auto line = ui::make<ui::View>();
        line->setBackgroundColor(kLineGrey);
        m_hairlines.push_back(line);
        m_contentView->addSubview(line);
    }
    view()->addSubview(m_commitBtn);
}

void GrouponOrderSubmitViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_contentView)
        return;
    auto bounds = view()->bounds();
    double width = bounds.width();
    double inner = std::max(0.0, width - 2 * kMargin);
    m_goodsNameLabel->setFrame(ui::Rect(kMargin, 0, inner, kRow));
    // Caption on the left, value on the right, one row each.
    std::shared_ptr<ui::View> values[] { m_unitPriceLabel, m_countButton, m_totalLabel, m_discountLabel,
        m_payMethodLabel, m_contactLabel, m_payLabel };
    double y = kRow;
    for (size_t i = 0; i < m_captions.size(); ++i) {
        m_hairlines[i]->setFrame(ui::Rect(0, y, width, 0.5));
        m_captions[i]->setFrame(ui::Rect(kMargin, y, 100, kRow));
        if (values[i] == m_countButton)
            m_countButton->setFrame(ui::Rect(
                width - kMargin - CartCountButton::Width, y + 7, CartCountButton::Width, CartCountButton::Height));
        else
            values[i]->setFrame(ui::Rect(kMargin + 100, y, inner - 100, kRow));
        if (values[i] == m_discountLabel)
            m_couponBtn->setFrame(ui::Rect(0, y, width, kRow));
        if (values[i] == m_payMethodLabel)
            m_payMethodBtn->setFrame(ui::Rect(0, y, width, kRow));
        y += kRow;
    }
    m_hairlines.back()->setFrame(ui::Rect(0, y, width, 0.5));
    m_contentView->setFrame(ui::Rect(0, 10, width, y));
    // The note of a kept submission sits above the button, which moves down to make room for it.
    double noteRoom = m_keptNote->isHidden() ? 0 : 30;
    m_keptNote->setFrame(ui::Rect(kMargin, y + 20, inner, 24));
    m_commitBtn->setFrame(ui::Rect(kMargin, y + 30 + noteRoom, inner, 44));
}

int64_t GrouponOrderSubmitViewController::couponDiscountCents(
    const Coupon& coupon, const std::string& goodsId, int64_t unitCents, int64_t count)
{
    auto total = unitCents * count;
    if (total <= 0)
        return 0;
    auto kind = text(coupon.ticketstype());
    auto amount = std::max<int64_t>(ShopCartModel::priceCents(coupon.preferentialPrice()), 0);
    int64_t off { 0 };
    if (kind == Coupon::BuyAndGetKind) {
        auto given = wholeNumber(coupon.givenNumber());
        if (text(coupon.supportGoodsIds()) == goodsId && count - wholeNumber(coupon.buyNumber()) >= given)
            off = given * unitCents;
    } else if (kind == Coupon::CashKind) {
        // The total must be above the threshold, not equal to it.
        if (total > ShopCartModel::priceCents(coupon.conditionsPrice()))
            off = amount;
    } else if (kind == Coupon::WelfareKind) {
        off = amount;
    } else {
        off = coupon.getDiscountMoneyWithPriceCents(total);
    }
    return std::clamp<int64_t>(off, 0, total);
}

void GrouponOrderSubmitViewController::recalculateDiscount()
{
    int64_t sum { 0 };
    auto goodsId = m_gpOrder ? text(m_gpOrder->goodsIds) : std::string();
    // Every chosen coupon counts, as every id is sent.
    for (auto& coupon : m_coupons)
        sum += couponDiscountCents(*coupon, goodsId, m_unitCents, m_allGoodsCount);
    m_discountCents = std::clamp<int64_t>(sum, 0, totalCents());
}

void GrouponOrderSubmitViewController::refreshAmounts()
{
    m_totalLabel->setText(money(totalCents()));
    m_payLabel->setText(money(payCents()));
    m_discountLabel->setText("-" + money(m_discountCents));
}

void GrouponOrderSubmitViewController::cartCountChange(int64_t count)
{
    // A kept submission's count is the one sent: the stepper goes back to it.
    if (m_kept.isKept()) {
        m_countButton->initCartCount(m_allGoodsCount);
        return;
    }
    m_allGoodsCount = std::clamp<int64_t>(count, CartCountButton::MinCount, CartCountButton::MaxCount);
    recalculateDiscount();
    refreshAmounts();
}

void GrouponOrderSubmitViewController::toCoupon()
{
    if (m_kept.isKept())
        return;
    auto picker = std::make_shared<CouponSelectViewController>();
    std::weak_ptr<GrouponOrderSubmitViewController> weak = self();
    picker->setSelectCouponsBlock([weak](const Coupon::List& coupons) {
        if (auto page = weak.lock())
            page->selectCoupons(coupons);
    });
    std::vector<std::string> chosen;
    for (auto& coupon : m_coupons)
        chosen.push_back(text(coupon->cpId()));
    picker->setSelectCouponIds(chosen);
    picker->setGoodsId(m_gpOrder ? text(m_gpOrder->goodsIds) : std::string());
    push(picker);
}

void GrouponOrderSubmitViewController::selectCoupons(const Coupon::List& coupons)
{
    if (m_kept.isKept())
        return;
    m_coupons = coupons;
    m_couponIds.clear();
    for (auto& coupon : m_coupons)
        m_couponIds += (m_couponIds.empty() ? "" : ",") + text(coupon->cpId());
    Common::showBottomToast("多余金额不退换");
    recalculateDiscount();
    refreshAmounts();
}

void GrouponOrderSubmitViewController::clickPayment()
{
    auto sheet = std::make_shared<ui::ActionSheet>(
        "", std::weak_ptr<ui::ActionSheetDelegate>(), "取消", "", std::vector<std::string> { kOnlinePayment });
    std::weak_ptr<GrouponOrderSubmitViewController> weak = self();
    std::weak_ptr<ui::ActionSheet> weakSheet = sheet;
    sheet->onClick = [weak, weakSheet](int index) {
        auto page = weak.lock();
        auto shown = weakSheet.lock();
        if (page && shown && index != shown->cancelButtonIndex())
            page->m_payMethodLabel->setText(kOnlinePayment);
    };
    sheet->showInView(view());
}

void GrouponOrderSubmitViewController::clickCommit()
{
    m_payMethodLabel->setText(kOnlinePayment);
    if (m_submitting || !m_gpOrder)
        return;
    if (!isGoToLogin())
        return;
    // A kept submission goes again whatever became of the deal since: the order it may have made stands.
    if (m_kept.isKept()) {
        sendKept();
        return;
    }
    if (auto end = foundation::DateFormat::parse(text(m_gpOrder->groupBuyEndTime), "yyyy-MM-dd HH:mm:ss");
        end && foundation::Clock::now() > *end) {
        Common::showBottomToast("该团购商品已过期");
        return;
    }
    submitOrder();
}

void GrouponOrderSubmitViewController::submitOrder()
{
    recalculateDiscount();
    refreshAmounts();
    auto& order = *m_gpOrder;
    auto sellerId = text(order.sellerId);
    Parameters parameters { { "creator", text(order.creator) }, { "address", "" }, { "linkName", m_name },
        { "linkTel", m_telno }, { "remarks", "" },
        { "goodsIds", text(order.goodsIds) + ":" + text(order.totalMoney) + ":" + std::to_string(m_allGoodsCount) },
        { "ownerid", text(order.ownerid) }, { "sellerId", sellerId }, { "couponsId", m_couponIds },
        { "couponsMoney", ShopCartModel::priceText(m_discountCents) },
        { "totalMoney", ShopCartModel::priceText(totalCents()) },
        { "payMoney", ShopCartModel::priceText(payCents()) } };
    // One key per submission, kept with the submission before anything is sent, until its answer comes.
    if (!m_kept.keep(std::move(parameters)))
        return;
    sendKept();
}

void GrouponOrderSubmitViewController::sendKept()
{
    m_submitting = true;
    showKept();
    auto page = self();
    m_kept.send(
        *this, "list",
        [page](const PendingSubOrder& kept, RecordList records) {
            // An answer came, made or refused: the form is the resident's again.
            page->showKept();
            // The operator refuses an order (a deal ended, a price or coupon that no longer holds) by answering
            // none: the resident is told, never left with a tap that did nothing.
            if (records.empty()) {
                page->m_submitting = false;
                Common::showBottomToast(kSubmitRefused);
                return;
            }
            // What the order asks to be paid is what it was sent with.
            auto payCentsSent = ShopCartModel::priceCents(kept.param("payMoney"));
            page->m_ticket = BaseModel::fromDictionary<GrouponTicket>(records.front());
            Changes::post(Changes::Kind::Orders);
            if (payCentsSent <= 0) {
                page->m_payCentsSent = 0;
                page->paymentOkTodo();
                return;
            }
            page->m_payCentsSent = payCentsSent;
            Common::showBottomToast("订单提交成功,前往支付");
            auto pay = std::make_shared<PayMethodViewController>();
            pay->setOrderId(page->m_ticket->orderNum);
            pay->setAmount(static_cast<double>(payCentsSent) / 100);
            pay->setDelegate(std::static_pointer_cast<PayMethodViewDelegate>(page));
            page->push(pay);
        },
        // Without an answer the submission stays kept and shown, and a tap again sends it as it was.
        [page](const RequestError&) {
            page->m_submitting = false;
            page->showKept();
        });
}

void GrouponOrderSubmitViewController::paymentOkTodo()
{
    if (!m_ticket || m_generating || text(m_ticket->orderId) == m_ticketsMadeFor)
        return;
    generateTickets();
}

void GrouponOrderSubmitViewController::generateTickets()
{
    m_generating = true;
    auto page = self();
    auto submitted = m_ticket;
    // The payment is kept until the tickets come: asked for again at the next tap, when the pay page comes back
    // and at the next start, and never paid a second time.
    PaymentKeeper::report(
        *this, PaymentKeeper::groupBuyPayment(text(m_ticket->orderNum), text(m_ticket->orderId), m_payCentsSent),
        [page, submitted](const KeptPayment&, const PaymentKeeper::Answer& answer) {
            page->m_generating = false;
            page->m_submitting = false;
            for (auto& record : answer.records)
                page->m_ticket = BaseModel::fromDictionary<GrouponTicket>(record);
            page->m_ticketsMadeFor = text(submitted->orderId);
            auto success = std::make_shared<GrouponPurchaseSuccessViewController>();
            success->setGrouponTicket(page->m_ticket);
            success->setGroupBuyListVC(page->groupBuyListVC());
            page->push(success);
        },
        // The operator made no tickets: for a payment the wallet took the resident is told so by the keeper;
        // for an order with nothing to pay it is a failed payment.
        [page](const KeptPayment& payment) {
            page->m_generating = false;
            page->m_submitting = false;
            if (payment.amountCents <= 0)
                page->paymentFailTodo();
        },
        // Asked by another road already: its answer brings the tickets.
        [page](const KeptPayment&) {
            page->m_generating = false;
            page->m_submitting = false;
        },
        RequestFailure::toast([page](const RequestError&) {
            page->m_generating = false;
            page->m_submitting = false;
        }));
}

std::optional<PayMethodViewDelegate::PayableOrder> GrouponOrderSubmitViewController::payableOrder() const
{
    if (!m_ticket || text(m_ticket->orderId).empty())
        return std::nullopt;
    return PayableOrder { KeptPayment::Road::GroupBuy, text(m_ticket->orderId) };
}

void GrouponOrderSubmitViewController::paymentFailTodo()
{
    m_submitting = false;
    auto result = std::make_shared<CommitResultViewController>();
    result->setEFromViewID(CommitResultViewController::paymentFailed);
    result->setResultTitle("支付失败");
    result->setResultDesc("亲，订单没有支付成功");
    push(result);
}

void GrouponOrderSubmitViewController::push(std::shared_ptr<ui::ViewController> page)
{
    if (auto* navigation = navigationController(); navigation && page)
        navigation->pushViewController(std::move(page), true);
}
