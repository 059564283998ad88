/*
 * Fills the goods part of an order from one server record, then turns its "materials" text into
 * goods lines in the layout the record names.
 */
#include "orders/records/CommodityOrderBaseModel.h"

#include "orders/records/MaterialsText.h"

void CommodityOrderBaseModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    isDetailMaterials = "0";
    materialsArray.clear();
    // Read before the branch below, since both layout readers parse this field.
    materials = valueFor(record, "materials");
    createDate = valueFor(record, "createDate");
    orderId = valueFor(record, "orderId");
    state = valueFor(record, "state");
    stateId = valueFor(record, "stateId");
    userId = valueFor(record, "userId");
    orderNum = valueFor(record, "orderNum");
    money = valueFor(record, "money");
    sellerId = valueFor(record, "sellerId");
    couponsMoney = valueFor(record, "couponsMoney");
    // Must be read before the branch below, which chooses the layout by this value.
    isDetailMaterials = valueFor(record, "isDetailMaterials");
    reviews = valueFor(record, "reviews");
    // Absent, empty or "0" choose the list layout, which gives at least one line even for an
    // absent text; any other value, such as the detail page's "1", chooses the detail layout,
    // which gives none for an absent text.
    if (!isDetailMaterials || isDetailMaterials->empty() || *isDetailMaterials == "0")
        paraseMaterials();
    else
        paraseDetailMaterials();
    projectName = valueFor(record, "projectName");
    sellerName = valueFor(record, "sellerName");
    sendMoney = valueFor(record, "sendMoney");
}

// Replaces materialsArray as a whole, so lines from an earlier record never remain.
void CommodityOrderBaseModel::paraseMaterials() { materialsArray = MaterialsText::listLayout(materials); }

void CommodityOrderBaseModel::paraseDetailMaterials() { materialsArray = MaterialsText::detailLayout(materials); }
