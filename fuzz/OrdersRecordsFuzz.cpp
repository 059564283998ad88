// Reads any bytes as the order detail and after-sale replies: the goods order with its goods lines, the
// after-sale applications, reasons and handling steps.
#include "ReplyRecords.h"
#include "orders/aftersale/AfterSaleApplyModel.h"
#include "orders/aftersale/AfterSaleDealRecordDetail.h"
#include "orders/aftersale/AfterSaleDetail.h"
#include "orders/aftersale/AfterSalesReason.h"
#include "orders/records/CommodityOrderDetailModel.h"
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
    std::string reply(reinterpret_cast<const char*>(data), size);
    for (auto record : fuzz::recordsOf(reply, "crmOrder")) {
        // The detail page marks its records as carrying the detail layout of the goods lines.
        record["isDetailMaterials"] = "1";
        auto order = BaseModel::fromDictionary<CommodityOrderDetailModel>(record);
        fuzz::expectField(record, "address", order->userInfo.address);
    }
    for (auto& record : fuzz::recordsOf(reply, "tbgAfterSale")) {
        auto detail = BaseModel::fromDictionary<AfterSaleDetail>(record);
        fuzz::expectField(record, "afterSalesId", detail->afterSalesId);
        fuzz::expectField(record, "attachments", detail->attachments);
        // The detail page's change opens the form with the type the detail names.
        auto named = AfterSaleApplyModel::typeOf(detail->afterSalesTypeId);
        if (named != AfterSaleApplyModel::NoType
            && std::strtol(detail->afterSalesTypeId->c_str(), nullptr, 10) != static_cast<long>(named))
            std::abort();
        // The application form starts from the same record when it changes an application.
        auto application = BaseModel::fromDictionary<AfterSaleApplyModel>(record);
        // A type is the number the record gives, or none.
        auto type = record.find("afterSalesType");
        if (application->afterSalesType != AfterSaleApplyModel::NoType
            && (type == record.end()
                || std::strtol(type->second.c_str(), nullptr, 10) != static_cast<long>(application->afterSalesType)))
            std::abort();
        (void)application->modifies();
    }
    for (auto& record : fuzz::recordsOf(reply, "afterSalesReason")) {
        auto reason = BaseModel::fromDictionary<AfterSalesReason>(record);
        fuzz::expectField(record, "afterSalesReasonId", reason->afterSalesReasonId);
        fuzz::expectField(record, "afterSalesReasonName", reason->afterSalesReasonName);
    }
    for (auto& record : fuzz::recordsOf(reply, "tbgAfterSaleDealRecord")) {
        auto step = BaseModel::fromDictionary<AfterSaleDealRecordDetail>(record);
        fuzz::expectField(record, "afterSalesId", step->afterSalesId);
        (void)step->hasAttachment();
    }
    return 0;
}
