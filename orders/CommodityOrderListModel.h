/*
 * Holds one entry of the goods-order list, filled from a record by initWithDictionary into its
 * order base, payment and user parts and an optional module type.
 */
#pragma once

#include "app/BaseModel.h"
#include "orders/CommodityOrderBaseModel.h"
#include "orders/OrderPayInfo.h"
#include "orders/OrderUserInfo.h"

#include <optional>
#include <string>

// One entry of the goods-order list.
class CommodityOrderListModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    CommodityOrderBaseModel orderBase;
    OrderPayInfo payInfo;
    OrderUserInfo userInfo;
    std::optional<std::string> moduleType;
};
