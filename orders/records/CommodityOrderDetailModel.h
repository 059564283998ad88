#pragma once

#include "app/BaseModel.h"
#include "orders/records/CommodityOrderBaseModel.h"
#include "orders/records/OrderPayInfo.h"
#include "orders/records/OrderUserInfo.h"

// One goods order as the order detail page shows it. Its callers mark the dictionary "isDetailMaterials" "1".
class CommodityOrderDetailModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    CommodityOrderBaseModel orderBase;
    OrderUserInfo userInfo;
    OrderPayInfo payInfo;
};
