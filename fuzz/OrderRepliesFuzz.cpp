// Reads any bytes as the orders replies and as a goods-lines text in both layouts: the list of orders with
// their goods lines, the actions each allows and the texts of their rows, the payment answer and the
// tracking steps.
#include "app/OrderTrackModel.h"
#include "app/RequestRoad.h"
#include "orders/OrderActionRules.h"
#include "orders/PersonalCenterMyOrderHeadView.h"
#include "orders/records/CommodityOrderListModel.h"
#include "orders/records/MaterialsText.h"
#include "orders/records/ServiceOrderModel.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);

    // The list layout gives one line per item, however the text is cut.
    size_t items = 1;
    for (char c : text)
        items += c == ',' ? 1 : 0;
    if (MaterialsText::listLayout(text).size() != items)
        std::abort();
    for (auto& line : MaterialsText::detailLayout(text)) {
        if (line.CommoditySpecialPrice)
            std::abort();
    }
    // The quick reading of the usual JSON shape and the general reader give the same lines.
    if (MaterialsText::detailLayoutAsJson(text) != MaterialsText::detailLayoutAsAnyJson(text))
        std::abort();

    for (auto& record : RequestRoad::getArrayFromXML(text, "crmOrder")) {
        auto goods = BaseModel::fromDictionary<CommodityOrderListModel>(record);
        auto listLayout = !record.count("isDetailMaterials") || record.at("isDetailMaterials").empty()
            || record.at("isDetailMaterials") == "0";
        if (listLayout && goods->orderBase.materialsArray.empty())
            std::abort();
        for (bool secondTab : { false, true })
            (void)OrderActionRules::forGoodsOrder(*goods, secondTab);
        auto service = BaseModel::fromDictionary<ServiceOrderModel>(record);
        (void)OrderActionRules::forServiceOrder(*service);
        (void)PersonalCenterMyOrderHeadView::droppingLastCharacters(service->orderBase.appointmenTime.value_or(""), 3);
    }
    for (auto& record : RequestRoad::getArrayFromXML(text, "result"))
        (void)BaseModel::fromDictionary<OrderTrackModel>(record);
    (void)RequestRoad::getArrayFromXML(text, "list");
    return 0;
}
