/*
 * Serves a two-level region list read once from seed/regions.xml: provinces, each with its cities.
 * Provinces and cities without a cityId are left out at seed time. cityList answers the provinces
 * for level "0", and for level "1" the cities of the province whose cityId equals parentId. Any
 * other request gets an empty list.
 */
#include "server/RegionService.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

namespace operatorstub {

namespace {

    constexpr const char* kPath = "kvtapp/rest/cityInfo/cityList";

    // Each region becomes one city element carrying the given level; nested cities are never
    // written. The level is not escaped, since callers pass only "0" or "1".
    std::string listOf(const std::vector<RegionService::Region>& regions, const std::string& level)
    {
        std::string body = "<list>\n";
        for (auto& region : regions) {
            body += "  <city><cityId>" + SeedXml::escaped(region.cityId) + "</cityId><cityName>"
                + SeedXml::escaped(region.cityName) + "</cityName><level>" + level + "</level></city>\n";
        }
        return body + "</list>\n";
    }

}

RegionService::RegionService(const std::filesystem::path& dataDir) { seed(dataDir); }

void RegionService::seed(const std::filesystem::path& dataDir)
{
    auto root = SeedXml::read(dataDir / "seed" / "regions.xml");
    if (!root)
        return;
    for (auto& province : root->children) {
        // Skipping provinces without an id means an empty parentId can never select a province in
        // cityList.
        if (province.name != "province" || province.field("cityId").empty())
            continue;
        Region entry { province.field("cityId"), province.field("cityName"), {} };
        for (auto& city : province.children) {
            if (city.name == "city" && !city.field("cityId").empty())
                entry.cities.push_back({ city.field("cityId"), city.field("cityName"), {} });
        }
        m_provinces.push_back(std::move(entry));
    }
}

void RegionService::install(StandInServer& server)
{
    server.handleReading(kPath, [this](const RecordedRequest& request) { return cityList(request); });
}

Reply RegionService::cityList(const RecordedRequest& request) const
{
    Reply reply;
    auto level = request.param("level").value_or("");
    if (level == "0") {
        reply.body = SeedXml::document(listOf(m_provinces, "0"));
        return reply;
    }
    // Cities of an unknown province, or a level the list does not have, are an empty list.
    auto parentId = request.param("parentId").value_or("");
    for (auto& province : m_provinces) {
        // The first province whose id matches wins. A province with no cities gives an empty list,
        // just like an unknown id.
        if (level == "1" && !parentId.empty() && province.cityId == parentId) {
            reply.body = SeedXml::document(listOf(province.cities, "1"));
            return reply;
        }
    }
    reply.body = SeedXml::document("<list>\n</list>\n");
    return reply;
}

}
