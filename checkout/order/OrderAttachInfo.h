#pragma once

#include "app/BaseModel.h"
#include "app/ShopCartModel.h"

#include <cstdint>
#include <memory>
#include <string>

class Coupon;
class ExpressTypeModel;

// The extras of one seller group of an order: delivery method and price, coupons and their discount,
// remark, units and amounts. Money is held in whole cents; the texts are made from them with two decimals.
// The delivery price text is kept as the delivery method gave it, since it is sent as received.
class OrderAttachInfo : public BaseModel {
public:
    static constexpr const char* kFreeDelivery = "全场包邮";
    static constexpr const char* kNoRemark = "请填写";

    // The extras of a group of cart lines at load: free delivery, no coupon, no remark.
    void initWithGoods(const ShopCartModel::List& goods);
    void initWithGoodsCount(int64_t count, int64_t totalCents);

    const std::string& deliverMethod() const { return m_deliverMethod; }
    void setDeliverMethod(std::string value) { m_deliverMethod = std::move(value); }
    const std::string& deliverPrice() const { return m_deliverPrice; }
    void setDeliverPrice(std::string value) { m_deliverPrice = std::move(value); }
    int64_t deliverPriceCents() const { return ShopCartModel::priceCents(m_deliverPrice); }
    const std::shared_ptr<ExpressTypeModel>& useExpress() const { return m_useExpress; }
    void setUseExpress(std::shared_ptr<ExpressTypeModel> value) { m_useExpress = std::move(value); }
    // The coupon discount, "%.2f".
    std::string coupon() const { return ShopCartModel::priceText(m_couponCents); }
    int64_t couponCents() const { return m_couponCents; }
    void setCouponCents(int64_t cents) { m_couponCents = cents; }
    const std::string& couponIds() const { return m_couponIds; }
    void setCouponIds(std::string value) { m_couponIds = std::move(value); }
    const std::shared_ptr<Coupon>& useCoupon() const { return m_useCoupon; }
    void setUseCoupon(std::shared_ptr<Coupon> value) { m_useCoupon = std::move(value); }
    const std::string& remark() const { return m_remark; }
    void setRemark(std::string value) { m_remark = std::move(value); }
    // The remark as sent: the prompt counts as none.
    std::string remarkToSend() const { return m_remark == kNoRemark ? std::string() : m_remark; }
    int64_t goodsCount() const { return m_goodsCount; }
    void setGoodsCount(int64_t value) { m_goodsCount = value; }
    int64_t totalPriceCents() const { return m_totalPriceCents; }
    void setTotalPriceCents(int64_t value) { m_totalPriceCents = value; }
    double totalPrice() const { return m_totalPriceCents / 100.0; }
    bool isUseCoupon() const { return m_isUseCoupon; }
    bool isUseSpecialOffer() const { return m_isUseSpecialOffer; }
    int64_t specialOfferDiscountPriceCents() const { return m_specialOfferDiscountCents; }

private:
    std::string m_deliverMethod { kFreeDelivery };
    std::string m_deliverPrice { "0.00" };
    std::shared_ptr<ExpressTypeModel> m_useExpress;
    int64_t m_couponCents { 0 };
    std::string m_couponIds;
    std::shared_ptr<Coupon> m_useCoupon;
    std::string m_remark { kNoRemark };
    int64_t m_goodsCount { 0 };
    int64_t m_totalPriceCents { 0 };
    bool m_isUseCoupon { true };
    bool m_isUseSpecialOffer { false };
    int64_t m_specialOfferDiscountCents { 0 };
};
