// Reads any bytes as the nearby-business replies: the business and evaluation records with what the pages
// make of them (stars, tags, the dial address, the masked name, the map point).
#include "app/RequestRoad.h"
#include "app/SurroundBusinessModel.h"
#include "neighbourhood/AddressModel.h"
#include "neighbourhood/business/SurroundBusinessReviewModel.h"
#include "platform/foundation/Log.h"

#include <cmath>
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
    for (auto& record : RequestRoad::getArrayFromXML(reply, "crmManageSeller")) {
        SurroundBusinessModel business(record);
        auto score = business.scoreValue();
        if (!(score >= 0 && score <= 5))
            std::abort();
        business.tags();
        business.firstPicture();
        // A dial address never carries anything but a number.
        if (auto url = business.telURL(); url && url->substr(6).find_first_not_of("0123456789+-*#() ") != std::string::npos)
            std::abort();
        if (auto point = AddressModel::fromTexts(business.latitude, business.longitude, business.address.value_or(""))) {
            if (!(std::fabs(point->latitude) <= 90 && std::fabs(point->longitude) <= 180))
                std::abort();
        }
    }
    for (auto& record : RequestRoad::getArrayFromXML(reply, "crmReview")) {
        SurroundBusinessReviewModel review(record);
        auto masked = SurroundBusinessReviewModel::maskedName(review.submitName);
        if (masked.empty() || masked.size() > review.submitName.value_or("****").size() + 4)
            std::abort();
    }
    return 0;
}
