/*
 * Fills a ServiceDetail from a server record by mapping its "goods…" keys onto the service fields,
 * and packs the fields the cart keeps into a CartService.
 */
#include "mall/services/ServiceDetail.h"

void ServiceDetail::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    serviceName = valueFor(record, "goodsName");
    servicePrice = valueFor(record, "goodsPrice");
    if (servicePrice && servicePrice->empty())
        servicePrice = "0.0";
    serviceDesc = valueFor(record, "goodsDescription");
    priceDesc = valueFor(record, "priceDesc");
    servicePicUrl = valueFor(record, "goodsUrl");
    paymentType = valueFor(record, "paymentType");
    supportCoupons = valueFor(record, "supportCoupons");
    payService = valueFor(record, "payService");
}

CartService ServiceDetail::cartService() const
{
    // serviceId, appointmentType and serviceTime are never read from the record; they carry
    // whatever the caller set.
    return CartService { serviceId, serviceName, servicePrice, servicePicUrl, appointmentType, serviceTime };
}
