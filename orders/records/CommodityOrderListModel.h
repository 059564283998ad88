/*
 * Declares one goods-order list entry, made of parts that each read the same record, plus the
 * entry's own moduleType.
 */
#pragma once

#include "app/BaseModel.h"
#include "orders/records/CommodityOrderBaseModel.h"
#include "orders/records/OrderPayInfo.h"
#include "orders/records/OrderUserInfo.h"

#include <optional>
#include <string>

// One entry of the goods-order list.
class CommodityOrderListModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    CommodityOrderBaseModel orderBase;
    OrderPayInfo payInfo;
    OrderUserInfo userInfo;
    // Read by the entry itself; no part holds this key.
    std::optional<std::string> moduleType;
};
