/*
 * Fills a goods record from a detail reply or from a list entry, prices a quantity of it and
 * copies it into a cart entry. Both fill paths set every field, so a record reused from one source
 * keeps nothing from the other. Prices are worked in whole cents, and sums and products are held
 * at the int64 limits. A huge count or price therefore gives a capped total instead of wrapping.
 */
#include "mall/WaresDetail.h"

#include "app/Common.h"
#include "app/ShopCartModel.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresList.h"

#include <limits>

namespace {

// a × b, held at the limits of int64 instead of overflowing.
int64_t saturatingProduct(int64_t a, int64_t b)
{
    int64_t product { 0 };
    // On overflow the true product has the sign of a × b: equal signs give the maximum, and mixed
    // signs give the minimum.
    if (__builtin_mul_overflow(a, b, &product))
        return (a < 0) == (b < 0) ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return product;
}

int64_t saturatingSum(int64_t a, int64_t b)
{
    int64_t sum { 0 };
    // Addition can only overflow when both operands share a sign, so the sign of a alone shows
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return a < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return sum;
}

}

void WaresDetail::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    // Missing text fields become "" here. Only goodsId and goodsName keep their absence, and three
    // fields below go through Common::vaildString instead.
    auto text = [&](const char* key) { return valueFor(record, key).value_or(""); };
    goodsId = valueFor(record, "goodsId");
    goodsName = valueFor(record, "goodsName");
    goodsPrice = text("goodsPrice");
    goodsActualPrice = text("goodsActualPrice");
    goodsUrl = text("goodsUrl");
    goodsDescription = text("goodsDescription");
    isNewGoods = text("newGoods");
    salesGoods = text("salesGoods");
    service = text("service");
    sgBrand = text("sgBrand");
    standardModel = text("standardModel");
    totalNumber = text("totalNumber");
    remainCount = text("remainCount");
    moduleType = text("moduleType");
    sellerId = text("sellerId");
    supportCoupons = text("supportCoupons");
    deliveryType = text("deliveryType");
    evaluations = text("evaluations");
    // The count arrives as text and is turned into a number by GoodsPacking::leadingInteger.
    shopGoodsCount = GoodsPacking::leadingInteger(text("shopGoodsCount"));
    sellerName = text("sellerName");
    label = text("label");
    limitStartTime = text("limitStartTime");
    limitEndTime = text("limitEndTime");
    paymentType = Common::vaildString(valueFor(record, "paymentType"));
    isPutGoods = Common::vaildString(valueFor(record, "isPutGoods"));
    storeRemainCount = Common::vaildString(valueFor(record, "storeRemainCount"));
    specialOfferStatus = text("specialOfferStatus");
    specialOfferBuy = text("specialOfferBuy");
    specialOfferPrice = text("specialOfferPrice");
    sellerPhone = text("sellerPhone");
}

void WaresDetail::initWithWaresList(const WaresList& entry)
{
    goodsId = entry.goodsId;
    goodsName = entry.goodsName;
    goodsPrice = entry.goodsPrice;
    goodsActualPrice = entry.goodsActualPrice;
    goodsUrl = entry.goodsUrl;
    goodsDescription = entry.goodsDescription;
    isNewGoods = entry.isNewGoods;
    salesGoods = entry.isSalesGoods;
    sgBrand = entry.sgBrand;
    standardModel = entry.standardModel;
    totalNumber = entry.totalNumber;
    sellerId = entry.sellerId;
    sellerName = entry.sellerName;
    supportCoupons = entry.supportCoupons;
    deliveryType = entry.deliveryType;
    // The list entry keeps its special-offer fields as plain strings, so these three become
    // present even when they are empty.
    specialOfferStatus = entry.specialOfferStatus;
    specialOfferBuy = entry.specialOfferBuy;
    specialOfferPrice = entry.specialOfferPrice;
    service = "";
    selectedStyle = "";
    // The first comma-separated style is preselected: "red,blue" gives "red". With no styles,
    // selectedStyle stays "".
    if (standardModel && !standardModel->empty())
        selectedStyle = GoodsPacking::split(*standardModel, ",").front();
    // Fields that a list entry does not carry are cleared, so nothing from an earlier detail reply
    // survives.
    remainCount.reset();
    moduleType.reset();
    evaluations.reset();
    label.reset();
    limitStartTime.reset();
    limitEndTime.reset();
    paymentType.reset();
    isPutGoods.reset();
    storeRemainCount.reset();
    sellerPhone.reset();
    shopGoodsCount = 0;
}

bool WaresDetail::isSpecialOfferGoods() const { return specialOfferStatus == "1"; }

// An absent status or buy flag compares unequal, so it gives no right.
bool WaresDetail::isHasSpecialOfferRight() const { return specialOfferStatus == "1" && specialOfferBuy == "0"; }

int64_t WaresDetail::calculationTotlePriceCents() const
{
    auto price = ShopCartModel::priceCents(goodsPrice);
    if (isHasSpecialOfferRight()) {
        // A negative special price counts as 0.
        auto special = std::max<int64_t>(0, ShopCartModel::priceCents(specialOfferPrice));
        // With the right, a count of 1 or less (0 included) still costs the special price. If the
        // prices read as 500 and 1000 cents, a count of 3 gives 500 + 2 × 1000 = 2500.
        if (shopGoodsCount < 2)
            return special;
        return saturatingSum(special, saturatingProduct(shopGoodsCount - 1, price));
    }
    // Without the right, a count of 0 or less costs nothing. A count of 3 at 1000 cents gives
    // 3000.
    if (shopGoodsCount < 1)
        return 0;
    return saturatingProduct(shopGoodsCount, price);
}

CartWares WaresDetail::cartWares() const
{
    // shopGoodsCount is not copied, so the cart entry carries no quantity from this record.
    CartWares wares;
    wares.goodsId = goodsId;
    wares.goodsName = goodsName;
    wares.goodsPrice = goodsPrice;
    wares.goodsActualPrice = goodsActualPrice;
    wares.goodsUrl = goodsUrl;
    wares.label = label;
    wares.sellerId = sellerId;
    wares.sellerName = sellerName;
    wares.deliveryType = deliveryType;
    wares.moduleType = moduleType;
    wares.specialOfferStatus = specialOfferStatus;
    wares.specialOfferBuy = specialOfferBuy;
    wares.specialOfferPrice = specialOfferPrice;
    wares.selectedStyle = selectedStyle;
    wares.isPutGoods = isPutGoods;
    wares.storeRemainCount = storeRemainCount;
    wares.paymentType = paymentType;
    return wares;
}
