// Reads any bytes as the bill replies (houses, summary, bill lines, payment records) and as a typed amount,
// turned into the records and texts the bill pages show.
#include "app/RequestRoad.h"
#include "home/bills/BillAmount.h"
#include "home/bills/BillListModel.h"
#include "home/bills/BuildingListModel.h"
#include "home/bills/PaymentHistoryModel.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// An amount read from any text is whole cents whose two-decimal text reads back the same.
void checkAmount(const std::string& text)
{
    auto amount = BillAmount::read(text);
    if (!amount)
        return;
    auto again = BillAmount::read(amount->twoDecimals());
    if (!again || again->cents() != amount->cents())
        std::abort();
    if (amount->reachesMinimumPayment() && amount->cents() < 10)
        std::abort();
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    checkAmount(reply);
    for (auto* element : { "billCateLog", "bill" }) {
        for (auto& record : RequestRoad::getArrayFromXML(reply, element)) {
            auto line = BaseModel::fromDictionary<BillListModel>(record);
            auto date = line->billDate.value_or("");
            auto month = line->billMonth();
            auto year = line->billYear();
            // The month and the year are the start of the date, cut between characters.
            if (date.compare(0, month.size() + year.size(), month + year) != 0)
                std::abort();
            checkAmount(line->receivable.value_or(""));
        }
    }
    for (auto& record : RequestRoad::getArrayFromXML(reply, "building"))
        BaseModel::fromDictionary<BuildingListModel>(record);
    for (auto& record : RequestRoad::getArrayFromXML(reply, "paymentRecord")) {
        auto payment = BaseModel::fromDictionary<PaymentHistoryModel>(record);
        if (record.count("paymentType") && payment->paymentTypeName != record.at("paymentType"))
            std::abort();
    }
    for (auto& record : RequestRoad::getArrayFromXML(reply, "payment")) {
        if (record.count("unpaidAmount"))
            checkAmount(record.at("unpaidAmount"));
    }
    return 0;
}
