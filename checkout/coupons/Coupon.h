#pragma once

#include "app/BaseModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One coupon of the resident, as the coupon replies send it: every field is text exactly as received
// (absent when the reply lacks it), except the picker's selection flag.
//
// Kinds (ticketstype): "1" cash, "2" discount (discount is the percentage still paid), "3" spend and save,
// "4" buy and get (priced by the order pages themselves), "5" welfare. The discount against an amount is
// worked out in whole cents; it never exceeds the amount it applies to and is never negative.
class Coupon : public BaseModel {
public:
    using List = std::vector<std::shared_ptr<Coupon>>;

    static constexpr const char* CashKind = "1";
    static constexpr const char* DiscountKind = "2";
    static constexpr const char* SpendAndSaveKind = "3";
    static constexpr const char* BuyAndGetKind = "4";
    static constexpr const char* WelfareKind = "5";

    void initWithDictionary(const Record&) override;

    // The money the coupon takes off an amount in cents: 0 below the threshold, for kind "4" and for an
    // unknown kind; at most the amount. A percentage that lands between cents rounds half away from zero.
    int64_t getDiscountMoneyWithPriceCents(int64_t priceCents) const;
    // The same in yuan, for callers that hold the amount as a double; the amount is first rounded to cents.
    double getDiscountMoneyWithPrice(double price) const;
    // What count pieces at a unit price cost with this coupon, in cents: the total less what the discount rule
    // takes off it, while the coupon can be used ("state" "1") and the clock lies within its validity. A
    // validity bound that is absent or is no "yyyy-MM-dd HH:mm" date (seconds may follow) leaves that side open.
    int64_t billByCouponWithNumCents(int64_t count, int64_t unitPriceCents) const;
    bool isUsableNow() const;

    bool isWelfare() const { return m_ticketstype && *m_ticketstype == WelfareKind; }
    // The kind's name as every page shows it ("代金券" ...), or the empty text for an unknown kind.
    std::string ticketsTypeName() const;
    static std::string ticketsTypeName(const std::optional<std::string>& kind);

    const std::optional<std::string>& result() const { return m_result; }
    void setResult(std::optional<std::string> value) { m_result = std::move(value); }
    const std::optional<std::string>& startDate() const { return m_startDate; }
    void setStartDate(std::optional<std::string> value) { m_startDate = std::move(value); }
    const std::optional<std::string>& endDate() const { return m_endDate; }
    void setEndDate(std::optional<std::string> value) { m_endDate = std::move(value); }
    const std::optional<std::string>& ticketstype() const { return m_ticketstype; }
    void setTicketstype(std::optional<std::string> value) { m_ticketstype = std::move(value); }
    const std::optional<std::string>& preferentialPrice() const { return m_preferentialPrice; }
    void setPreferentialPrice(std::optional<std::string> value) { m_preferentialPrice = std::move(value); }
    const std::optional<std::string>& discount() const { return m_discount; }
    void setDiscount(std::optional<std::string> value) { m_discount = std::move(value); }
    const std::optional<std::string>& conditionsPrice() const { return m_conditionsPrice; }
    void setConditionsPrice(std::optional<std::string> value) { m_conditionsPrice = std::move(value); }
    const std::optional<std::string>& buyNumber() const { return m_buyNumber; }
    void setBuyNumber(std::optional<std::string> value) { m_buyNumber = std::move(value); }
    const std::optional<std::string>& givenNumber() const { return m_givenNumber; }
    void setGivenNumber(std::optional<std::string> value) { m_givenNumber = std::move(value); }
    const std::optional<std::string>& cpNo() const { return m_cpNo; }
    void setCpNo(std::optional<std::string> value) { m_cpNo = std::move(value); }
    const std::optional<std::string>& state() const { return m_state; }
    void setState(std::optional<std::string> value) { m_state = std::move(value); }
    const std::optional<std::string>& cpId() const { return m_cpId; }
    void setCpId(std::optional<std::string> value) { m_cpId = std::move(value); }
    const std::optional<std::string>& supportGoodsIds() const { return m_supportGoodsIds; }
    void setSupportGoodsIds(std::optional<std::string> value) { m_supportGoodsIds = std::move(value); }
    const std::optional<std::string>& sellerName() const { return m_sellerName; }
    void setSellerName(std::optional<std::string> value) { m_sellerName = std::move(value); }
    const std::optional<std::string>& cpModule() const { return m_cpModule; }
    void setCpModule(std::optional<std::string> value) { m_cpModule = std::move(value); }
    const std::optional<std::string>& property() const { return m_property; }
    void setProperty(std::optional<std::string> value) { m_property = std::move(value); }
    const std::optional<std::string>& logo() const { return m_logo; }
    void setLogo(std::optional<std::string> value) { m_logo = std::move(value); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { m_isSelected = value; }

private:
    std::optional<std::string> m_result;
    std::optional<std::string> m_startDate;
    std::optional<std::string> m_endDate;
    std::optional<std::string> m_ticketstype;
    std::optional<std::string> m_preferentialPrice;
    std::optional<std::string> m_discount;
    std::optional<std::string> m_conditionsPrice;
    std::optional<std::string> m_buyNumber;
    std::optional<std::string> m_givenNumber;
    std::optional<std::string> m_cpNo;
    std::optional<std::string> m_state;
    std::optional<std::string> m_cpId;
    std::optional<std::string> m_supportGoodsIds;
    std::optional<std::string> m_sellerName;
    std::optional<std::string> m_cpModule;
    std::optional<std::string> m_property;
    std::optional<std::string> m_logo;
    bool m_isSelected { false };
};
