/*
 * Groups an order's base, contact and payment parts into one list entry, with every part read from
 * the same flat record by initWithDictionary.
 */
#pragma once

#include "app/BaseModel.h"
#include "orders/records/OrderPayInfo.h"
#include "orders/records/OrderUserInfo.h"
#include "orders/records/ServiceOrderBaseModel.h"

// One entry of the service-order list.
class ServiceOrderModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    ServiceOrderBaseModel orderBase;
    OrderUserInfo userInfo;
    OrderPayInfo payInfo;
};
