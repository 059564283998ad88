/*
 * A service-order list entry: a model built from a record that holds the order's base facts, its
 * user part and its payment part.
 */
#pragma once

#include "app/BaseModel.h"
#include "orders/OrderPayInfo.h"
#include "orders/OrderUserInfo.h"
#include "orders/ServiceOrderBaseModel.h"

// One entry of the service-order list.
class ServiceOrderModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    ServiceOrderBaseModel orderBase;
    OrderUserInfo userInfo;
    OrderPayInfo payInfo;
};
