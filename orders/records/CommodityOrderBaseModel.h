#pragma once

#include "app/BaseModel.h"
#include "orders/records/materialsModel.h"

#include <optional>
#include <string>
#include <vector>

// The goods part of a goods order, with its goods lines read from "materials" in the layout that
// "isDetailMaterials" names (absent, empty or "0": the list layout).
class CommodityOrderBaseModel : public BaseModel {
public:
    void initWithDictionary(const Record&) override;

    std::optional<std::string> materials;
    std::optional<std::string> isDetailMaterials { "0" };
    std::vector<materialsModel> materialsArray;
    std::optional<std::string> createDate;
    std::optional<std::string> orderId;
    std::optional<std::string> orderNum;
    std::optional<std::string> state;
    std::optional<std::string> stateId;
    std::optional<std::string> userId;
    std::optional<std::string> money;
    std::optional<std::string> sellerId;
    std::optional<std::string> sellerName;
    std::optional<std::string> couponsMoney;
    std::optional<std::string> reviews;
    std::optional<std::string> projectName;
    std::optional<std::string> sendMoney;

private:
    void paraseMaterials();
    void paraseDetailMaterials();
};
