// Reads any bytes as the house and new-building replies: the list and detail records, the selector groups
// and the detail page's picture addresses.
#include "app/RequestRoad.h"
#include "neighbourhood/houses/newbuildings/BuildingDetailModel.h"
#include "neighbourhood/houses/newbuildings/BuildingSnapModel.h"
#include "neighbourhood/houses/HouseDetailModel.h"
#include "neighbourhood/houses/HouseListModel.h"
#include "neighbourhood/houses/HouseSelectorModel.h"
#include "neighbourhood/houses/newbuildings/ProjectSelectorModel.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Runs once before any input and sends every log message to a sink that drops it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    // Each "house" element becomes one record, and the list row and the detail model are both
    // built from that same record.
    for (auto& record : RequestRoad::getArrayFromXML(reply, "house")) {
        HouseListModel row(record);
        HouseDetailModel detail(record);
        // Only a trailing comma is ever dropped from a picture text.
        auto sent = record.find("picPath");
        if (sent != record.end()) {
            auto& kept = *row.picPath;
            // For example, a sent "a.jpg,b.jpg," (12 bytes) kept as "a.jpg,b.jpg" (11 bytes)
            // counts as trimmed.
            bool trimmed = kept.size() + 1 == sent->second.size() && sent->second.back() == ',';
            if (kept != sent->second && !trimmed)
                std::abort();
            // The list row and the detail page must read the same picture text.
            if (detail.picPath != row.picPath)
                std::abort();
        }
    }
    // The selector groups' results are discarded, so these calls only need to finish without
    // crashing.
    for (auto group : { "roomType", "orientation", "houseType", "property", "propertyInhande" })
        HouseSelectorModel::group(reply, group);
    for (auto group : { "salesStatus", "projectCategory" })
        ProjectSelectorModel::group(reply, group);
    // The new-building models are built and dropped, with nothing checked beyond finishing.
    for (auto& record : RequestRoad::getArrayFromXML(reply, "project")) {
        BuildingSnapModel snap(record);
        BuildingDetailModel detail(record);
    }
    return 0;
}
