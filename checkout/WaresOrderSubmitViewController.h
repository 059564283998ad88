#pragma once

#include "app/BaseViewController.h"
#include "mall/WaresDetail.h"
#include "mall/WaresOrderSubmitting.h"

#include <memory>
#include <string>
#include <vector>

// The buy-now order page of one goods. For now it only keeps what the goods detail page hands over; the
// order form comes later.
class WaresOrderSubmitViewController : public BaseViewController, public WaresOrderSubmitting {
public:
    std::string className() const override { return "WaresOrderSubmitViewController"; }

    void viewDidLoad() override;

    void setWaresDetail(std::shared_ptr<WaresDetail> detail) override { m_waresDetail = std::move(detail); }
    void setPaymentTypes(std::vector<std::string> paymentTypes) override { m_paymentTypes = std::move(paymentTypes); }
    void setRemainCount(std::string remainCount) override { m_remainCount = std::move(remainCount); }

    const std::shared_ptr<WaresDetail>& waresDetail() const { return m_waresDetail; }
    const std::vector<std::string>& paymentTypes() const { return m_paymentTypes; }
    const std::string& remainCount() const { return m_remainCount; }

private:
    std::shared_ptr<WaresDetail> m_waresDetail;
    std::vector<std::string> m_paymentTypes;
    std::string m_remainCount;
};
