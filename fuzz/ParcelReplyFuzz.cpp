// Reads any bytes as the parcel service's replies: the parcel list and the tracking steps, turned into the
// records the pages show and into the texts of their cards.
#include "app/OrderTrackModel.h"
#include "app/RequestRoad.h"
#include "home/parcels/ExpressOrderModel.h"
#include "home/parcels/ExpressOrderTrackViewController.h"
#include "home/parcels/MyExpressViewController.h"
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
    for (auto& record : RequestRoad::getArrayFromXML(reply, "express")) {
        auto parcel = BaseModel::fromDictionary<ExpressOrderModel>(record);
        auto text = ExpressOrderModel::stateText(parcel->stateId);
        int number = ExpressOrderModel::stateNumber(parcel->stateId);
        if (!text.empty() && (number < 0 || number > 5))
            std::abort();
        // Whatever the waybill number holds, the query address carries it escaped: no second parameter and
        // no fragment can come from it.
        auto url = MyExpressViewController::expressSearchURL(parcel->expressNo.value_or(""));
        auto query = url.substr(url.find("postid="));
        if (query.find_first_of("&#? ") != std::string::npos)
            std::abort();
        auto step = BaseModel::fromDictionary<OrderTrackModel>(record);
        if (record.count("submitDate") && step->submitDate != record.at("submitDate"))
            std::abort();
    }
    return 0;
}
