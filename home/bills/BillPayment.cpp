#include "home/bills/BillPayment.h"

#include "app/BaseViewController.h"
#include "app/Common.h"
#include "app/LoginConfig.h"
#include "app/PaymentKeeper.h"
#include "app/UserModel.h"
#include "app/Screens.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/NavigationController.h"

namespace {
}

void BillPayment::registerThenPay(const std::shared_ptr<BaseViewController>& page,
    std::weak_ptr<PayMethodViewDelegate> payer, const std::string& buildingId, const std::string& ownerId,
    const BillAmount& amount, const std::string& paymentType, const std::string& tradeNo,
    std::function<void()> settled)
{
    Parameters record { { "buildingId", buildingId }, { "paymentAmount", amount.twoDecimals() },
        { "ownerId", ownerId },
        { "paymentDate", foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm:ss") },
        { "paymentType", paymentType }, { "paySerNo", tradeNo } };
    auto self = shared_from_this();
    page->getStringFromServer(
        "rest/chargeRecordInfo", "uploadPaymentRecord", record,
        [self, page, payer, amount, tradeNo, record, settled](const std::optional<std::string>& reply) {
            if (settled)
                settled();
            // A refused record hands nothing to a wallet; the page stays as it was and says so.
            if (!reply || *reply != "1") {
                Common::showRefusedToast(reply, "缴费失败，请稍后重试");
                return;
            }
            // What the wallet pays from here is acknowledged by this record, as it was registered.
            self->m_registered = PaymentKeeper::billPayment(self->m_road, tradeNo, amount.cents(), record);
            auto pay = Screens::make(Screens::shared().payMethod, "PayMethodViewController", amount.yuan(),
                std::optional<std::string>(tradeNo), std::optional<std::string>(), payer);
            if (pay && page->navigationController())
                page->navigationController()->pushViewController(pay, true);
        },
        RequestFailure::toast([settled](const RequestError&) {
            if (settled)
                settled();
        }));
}

std::optional<PayMethodViewDelegate::PayableOrder> BillPayment::payableOrder(int64_t owedCents) const
{
    if (!m_registered)
        return std::nullopt;
    PayMethodViewDelegate::PayableOrder order { m_road, m_registered->tradeNo };
    for (auto& [key, value] : m_registered->parameters) {
        if (key == "buildingId")
            order.buildingId = value;
    }
    auto user = LoginConfig::Instance().getUserInfo();
    order.ownerPhone = user ? Common::vaildString(user->ownerPhone()) : std::string();
    order.owedCents = m_road == KeptPayment::Road::Bill ? owedCents : 0;
    return order;
}

void BillPayment::paid(const std::shared_ptr<BaseViewController>& page)
{
    // Nothing this page registered: there is nothing to tell the operator.
    if (!m_registered) {
        Common::showBottomToast(kPaid);
        return;
    }
    // The pay page may report the same payment again while the record is on its way.
    if (m_reporting)
        return;
    m_reporting = true;
    auto self = shared_from_this();
    PaymentKeeper::report(
        *page, *m_registered,
        [self](const KeptPayment&, const PaymentKeeper::Answer&) {
            self->m_reporting = false;
            Common::showBottomToast(kPaid);
        },
        // The keeper tells the resident that the wallet took the money and the operator has not accepted it.
        [self](const KeptPayment&) { self->m_reporting = false; },
        // Told by another road already: its answer confirms the record.
        [self](const KeptPayment&) { self->m_reporting = false; },
        RequestFailure::toast([self](const RequestError&) { self->m_reporting = false; }));
}

void BillPayment::failed() { Common::showBottomToast(kFailed); }
