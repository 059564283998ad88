#include "mall/WaresDetail.h"

void WaresDetail::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    auto text = [&](const char* key) { return valueFor(record, key).value_or(""); };
    goodsId = valueFor(record, "goodsId");
    goodsName = valueFor(record, "goodsName");
    goodsPrice = text("goodsPrice");
    goodsActualPrice = text("goodsActualPrice");
    goodsUrl = text("goodsUrl");
    label = text("label");
    sellerId = text("sellerId");
    sellerName = text("sellerName");
    deliveryType = text("deliveryType");
    moduleType = text("moduleType");
    specialOfferStatus = text("specialOfferStatus");
    specialOfferBuy = text("specialOfferBuy");
    specialOfferPrice = text("specialOfferPrice");
}

CartWares WaresDetail::cartWares() const
{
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
    return wares;
}
