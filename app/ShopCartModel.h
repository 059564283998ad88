#pragma once

#include "app/BaseModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One line of the shopping cart: one goods item in one style, with its quantity, prices, seller and
// special-offer data. Read from the local cart table (initWithResultRow) or from the server's cart
// (initWithDictionary); a plain record has every text absent, numbers 0 and flags false.
//
// The special-offer rule: a goods item marked as a special offer may be bought at its special price once
// per user, for one unit; every further unit, and every other line of the same goods, costs the current
// price. Money is computed in whole cents (see priceCents()), so sums carry no binary rounding; the double
// results are those cents divided by 100 and priceText() writes them with two decimals.
class ShopCartModel : public BaseModel {
public:
    using List = std::vector<std::shared_ptr<ShopCartModel>>;

    void initWithDictionary(const Record&) override;
    void initWithResultRow(const DBRow&) override;

    int64_t cartId() const { return m_cartId; }
    void setCartId(int64_t value) { m_cartId = value; }
    int64_t type() const { return m_type; }
    void setType(int64_t value) { m_type = value; }
    const std::optional<std::string>& wsId() const { return m_wsId; }
    void setWsId(std::optional<std::string> value) { m_wsId = std::move(value); }
    const std::optional<std::string>& wsName() const { return m_wsName; }
    void setWsName(std::optional<std::string> value) { m_wsName = std::move(value); }
    int64_t count() const { return m_count; }
    void setCount(int64_t value) { m_count = value; }
    const std::optional<std::string>& originalPrice() const { return m_originalPrice; }
    void setOriginalPrice(std::optional<std::string> value) { m_originalPrice = std::move(value); }
    const std::optional<std::string>& currentPrice() const { return m_currentPrice; }
    void setCurrentPrice(std::optional<std::string> value) { m_currentPrice = std::move(value); }
    const std::optional<std::string>& picUrl() const { return m_picUrl; }
    void setPicUrl(std::optional<std::string> value) { m_picUrl = std::move(value); }
    const std::optional<std::string>& supportService() const { return m_supportService; }
    void setSupportService(std::optional<std::string> value) { m_supportService = std::move(value); }
    const std::optional<std::string>& serviceTime() const { return m_serviceTime; }
    void setServiceTime(std::optional<std::string> value) { m_serviceTime = std::move(value); }
    const std::optional<std::string>& moduleType() const { return m_moduleType; }
    void setModuleType(std::optional<std::string> value) { m_moduleType = std::move(value); }
    const std::optional<std::string>& intoCartTime() const { return m_intoCartTime; }
    void setIntoCartTime(std::optional<std::string> value) { m_intoCartTime = std::move(value); }
    int64_t appointmentType() const { return m_appointmentType; }
    void setAppointmentType(int64_t value) { m_appointmentType = value; }
    const std::optional<std::string>& materials() const { return m_materials; }
    void setMaterials(std::optional<std::string> value) { m_materials = std::move(value); }
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool value) { m_isSelected = value; }
    const std::optional<std::string>& sellerId() const { return m_sellerId; }
    void setSellerId(std::optional<std::string> value) { m_sellerId = std::move(value); }
    const std::optional<std::string>& sellerName() const { return m_sellerName; }
    void setSellerName(std::optional<std::string> value) { m_sellerName = std::move(value); }
    const std::optional<std::string>& deliveryType() const { return m_deliveryType; }
    void setDeliveryType(std::optional<std::string> value) { m_deliveryType = std::move(value); }
    const std::optional<std::string>& waresStyle() const { return m_waresStyle; }
    void setWaresStyle(std::optional<std::string> value) { m_waresStyle = std::move(value); }
    const std::optional<std::string>& projectId() const { return m_projectId; }
    void setProjectId(std::optional<std::string> value) { m_projectId = std::move(value); }
    const std::optional<std::string>& sgBrand() const { return m_sgBrand; }
    void setSgBrand(std::optional<std::string> value) { m_sgBrand = std::move(value); }
    const std::optional<std::string>& supportCoupons() const { return m_supportCoupons; }
    void setSupportCoupons(std::optional<std::string> value) { m_supportCoupons = std::move(value); }
    const std::optional<std::string>& paymentType() const { return m_paymentType; }
    void setPaymentType(std::optional<std::string> value) { m_paymentType = std::move(value); }
    const std::optional<std::string>& isPutGoods() const { return m_isPutGoods; }
    void setIsPutGoods(std::optional<std::string> value) { m_isPutGoods = std::move(value); }
    const std::optional<std::string>& storeRemainCount() const { return m_storeRemainCount; }
    void setStoreRemainCount(std::optional<std::string> value) { m_storeRemainCount = std::move(value); }
    const std::optional<std::string>& specialOfferStatus() const { return m_specialOfferStatus; }
    void setSpecialOfferStatus(std::optional<std::string> value) { m_specialOfferStatus = std::move(value); }
    const std::optional<std::string>& specialOfferBuy() const { return m_specialOfferBuy; }
    void setSpecialOfferBuy(std::optional<std::string> value) { m_specialOfferBuy = std::move(value); }
    const std::optional<std::string>& specialOfferPrice() const { return m_specialOfferPrice; }
    void setSpecialOfferPrice(std::optional<std::string> value) { m_specialOfferPrice = std::move(value); }
    bool isAbandonSpecialOfferUseRight() const { return m_isAbandonSpecialOfferUseRight; }
    void setIsAbandonSpecialOfferUseRight(bool value) { m_isAbandonSpecialOfferUseRight = value; }

    bool isSpecialOfferGoods() const;
    bool isHasSpecialOfferRight() const;
    bool isSpecialOfferNoRight() const;
    bool isUseSpecialOfferRight() const;

    // The price of this line; the first unit of a line that uses the special-offer right is the special unit.
    int64_t calculationTotlePriceCents() const;
    double calculationTotlePrice() const { return calculationTotlePriceCents() / 100.0; }

    // Gives the special-offer right of each goods to its first ticked line; the goods' other lines give it up.
    static void resetSpecialOfferUseRight(const List&);
    // Gross price of the lines minus the saving below.
    static int64_t calculationPriceCents(const List&);
    static double calculationPrice(const List& lines) { return calculationPriceCents(lines) / 100.0; }
    // The lines whose one unit is priced at the special price in that sum: the first bought line with the right of
    // each goods, in list order. An order names these, and only these, with their special price.
    static bool carriesSpecialOffer(const List&, const ShopCartModel& line);
    // The saving: for the first line of each goods that has the right, current price minus special price.
    static int64_t calculationSpecialOfferPriceCents(const List&);
    static double calculationSpecialOfferPrice(const List& lines)
    {
        return calculationSpecialOfferPriceCents(lines) / 100.0;
    }
    static bool isUseSpecialOffer(const List&);
    static bool isHasSpecialOffer(const List&);
    static bool isSpecialOfferNoRight(const List&);
    // The number of goods whose special offer the saving counts.
    static int32_t specialOffeCount(const List&);

    // The leading decimal number of a price text in whole cents, rounded half away from zero;
    // absent, empty or non-numeric text reads as 0.
    static int64_t priceCents(const std::optional<std::string>&);
    // Cents as money text with two decimals: 2100 -> "21.00", -5 -> "-0.05".
    static std::string priceText(int64_t cents);

private:
    int64_t m_cartId { 0 };
    int64_t m_type { 0 };
    std::optional<std::string> m_wsId;
    std::optional<std::string> m_wsName;
    int64_t m_count { 0 };
    std::optional<std::string> m_originalPrice;
    std::optional<std::string> m_currentPrice;
    std::optional<std::string> m_picUrl;
    std::optional<std::string> m_supportService;
    std::optional<std::string> m_serviceTime;
    std::optional<std::string> m_moduleType;
    std::optional<std::string> m_intoCartTime;
    int64_t m_appointmentType { 0 };
    std::optional<std::string> m_materials;
    bool m_isSelected { false };
    std::optional<std::string> m_sellerId;
    std::optional<std::string> m_sellerName;
    std::optional<std::string> m_deliveryType;
    std::optional<std::string> m_waresStyle;
    std::optional<std::string> m_projectId;
    std::optional<std::string> m_sgBrand;
    std::optional<std::string> m_supportCoupons;
    std::optional<std::string> m_paymentType;
    std::optional<std::string> m_isPutGoods;
    std::optional<std::string> m_storeRemainCount;
    std::optional<std::string> m_specialOfferStatus;
    std::optional<std::string> m_specialOfferBuy;
    std::optional<std::string> m_specialOfferPrice;
    bool m_isAbandonSpecialOfferUseRight { false };
};
