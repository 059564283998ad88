/*
 * Resets one seller group's order extras to their defaults, then derives units, total cents and
 * the coupon and special-offer state from the group's cart lines.
 */
#include "checkout/order/OrderAttachInfo.h"

#include "checkout/coupons/Coupon.h"
#include "checkout/order/ExpressTypeModel.h"

void OrderAttachInfo::initWithGoods(const ShopCartModel::List& goods)
{
    int64_t count { 0 };
    for (auto& line : goods)
        count += line->count();
    // initWithGoodsCount resets every field, the offer flags included, so the three assignments
    // below must come after it. Example: lines counting 2 and 3 give 5 units.
    initWithGoodsCount(count, ShopCartModel::calculationPriceCents(goods));
    // Coupons are allowed only when no line of the group has a special offer.
    m_isUseCoupon = !ShopCartModel::isHasSpecialOffer(goods);
    m_isUseSpecialOffer = ShopCartModel::isUseSpecialOffer(goods);
    m_specialOfferDiscountCents = ShopCartModel::calculationSpecialOfferPriceCents(goods);
}

void OrderAttachInfo::initWithGoodsCount(int64_t count, int64_t totalCents)
{
    m_deliverMethod = kFreeDelivery;
    m_deliverPrice = "0.00";
    m_useExpress.reset();
    m_couponCents = 0;
    m_couponIds.clear();
    m_useCoupon.reset();
    m_remark = kNoRemark;
    m_goodsCount = count;
    m_totalPriceCents = totalCents;
    m_isUseCoupon = true;
    m_isUseSpecialOffer = false;
    m_specialOfferDiscountCents = 0;
}
