#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;

// The region list of "rest/cityInfo": "cityList" answers the provinces for level "0" and the cities of
// one province for level "1" with its id as parentId, one "city" element each. Seeded from
// seed/regions.xml of the demo data; the store is never changed, so it needs no lock.
class RegionService : public ServiceModule {
public:
    struct Region {
        std::string cityId, cityName;
        std::vector<Region> cities;
    };

    explicit RegionService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    const std::vector<Region>& provinces() const { return m_provinces; }
    Reply cityList(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);

    std::vector<Region> m_provinces;
};

}
