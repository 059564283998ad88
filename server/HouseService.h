#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class SuggestionService;

// Houses for rent and sale ("rest/houseInfo") and the new-building showcase ("rest/projectInfo").
//
// "houseSelector" answers the five option groups ("roomType", "orientation", "houseType", "property",
// "propertyInhande", each with "detailId" and "detailName"). "houseList" answers a page of "house" elements of
// the listings that match every filter given: "recordType" ("1" every rent listing, kinds "0" and "1"; "2"
// sale; another value none), "projectId", "roomTypeId", "minPrice" and "maxPrice" (inclusive bounds on the
// price); "pageNum" from 1 and "pageSize" (default 10, at most 100). A bound or page that is no number gives
// an empty page. A row's "picPath" is its first picture path followed by ",". "houseDetail" answers the
// listing "recordId" as one "house" element (none for an unknown id), its "picPath" the complete picture
// addresses, each followed by "|" and its caption, joined and ended by ",". Listings in state "0" wait for
// review: "houseList" leaves them out.
//
// A listing's pictures are its seeded ones followed by the photos registered ("uploadCrmFiles") under its
// "orderId", each served by the file server as "<fileId>.jpg", in every reply that shows pictures.
//
// Residents publish listings: "uploadHouseInfo" (POST) keeps a listing sent without "recordId" as a new one of
// the sender ("userId", which "releaseUserId" must match when given) in state "0", and answers "1"; with a
// "recordId" it replaces the fields of that listing only when the sender published it and it is still in
// state "0", else it answers "0", as it does for a kind other than "0", "1" or "2" or a missing sender. The
// option names are taken from the selector, the estate's name from the other listings of its project.
// "releasedHouseList" pages the sender's own listings of one "recordType" like "houseList", with complete
// picture addresses. "deleteRecord"
// (POST) removes the listing "recordId" when "userId" published it ("1"), else "0".
//
// "projectSelector" answers the "salesStatus" and "projectCategory" groups. "projectShowList" pages the
// projects ("project") like "houseList", filtered by "salesStatus", "projectCategory" and the average price
// bounds "minPrice" and "maxPrice" (a project without a price matches no bound). "projectShowDetail" answers
// the project "projectId", its "picPath" complete addresses joined by ",", its "apartments" entries of a
// picture path, "|" and a name, joined by ",". Seeded from seed/houses.xml.
class HouseService : public ServiceModule {
public:
    using Item = std::map<std::string, std::string>;

    static constexpr int kDefaultPageSize { 10 };
    static constexpr int kMaxPageSize { 100 };

    explicit HouseService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // Where the photos registered under a listing's "orderId" are kept; without it a listing shows only its
    // seeded pictures.
    void setRegisteredPhotos(const SuggestionService& photos);

    // Replace the store; for tests.
    void setHouses(std::vector<Item> houses);
    void setProjects(std::vector<Item> projects);
    void setSelector(std::vector<std::pair<std::string, Item>> options);

    Reply houseSelector(const RecordedRequest& request) const;
    Reply houseList(const RecordedRequest& request) const;
    Reply houseDetail(const RecordedRequest& request) const;
    Reply releasedHouseList(const RecordedRequest& request) const;
    Reply uploadHouseInfo(const RecordedRequest& request);
    Reply deleteRecord(const RecordedRequest& request);
    Reply projectSelector(const RecordedRequest& request) const;

    // The stored listing, as a detail would show it before its pictures are made addresses.
    std::optional<Item> house(const std::string& recordId) const;
    Reply projectShowList(const RecordedRequest& request) const;
    Reply projectShowDetail(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);
    std::string optionName(const std::string& group, const std::string& detailId) const;
    std::string projectField(const std::string& projectId, const std::string& key) const;
    // The listing's picture entries ("path|caption"), the registered photos after the seeded ones.
    std::vector<std::string> pictures(const Item& house) const;
    std::string listRow(const Item& house, const std::string& pictureBase = {}) const;

    const StandInServer* m_server { nullptr }; // whose address the pictures are on
    mutable std::mutex m_mutex;
    // Element name and fields, in document order.
    std::vector<std::pair<std::string, Item>> m_selector;
    std::vector<std::pair<std::string, Item>> m_projectSelector;
    std::vector<Item> m_houses;
    std::vector<Item> m_projects;
    int m_published { 0 };
    const SuggestionService* m_photos { nullptr };
};

}
