#pragma once

#include "server/OperatorServices.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

class SuggestionService;
class StandInServer;
struct RecordedRequest;
struct Reply;

// The flea market, "rest/secondhandTradingInfo".
//
// "getCategoryArrayList" ("moduleType" "5") lists the second-hand categories as "goodsCategory" elements.
// "uploadTrading" keeps a new item pending review ("state" "0") and answers "1"; it answers "0" for a resident
// the demo sign-in replies do not name, a missing project, title, price, contact or category, a condition other
// than the six the form offers, a category that is no sub-category, or a photo id ("picture", "pictures") that
// another item carries already. "tradingList" lists a project's approved items ("state" "1"), newest first,
// narrowed by "title" (a part of it) and "gcId"; with "userId" it lists every item of that resident in the
// project instead, whatever its state. "tradingDetail" gives one item by "stId". A "trading" element's
// "picture" is made when the reply is: the complete addresses, on the host the request came to, of the
// photos registered under the item's cover id and then its record id (by the suggestions module's
// registration), or of its demo pictures. "delTrading" deletes an item only for the resident who published it
// ("stId" and "userId"): 200 with {"result":"1"}, 403 for anyone else or no "userId", 404 for an unknown item.
class FleaMarketService : public ServiceModule {
public:
    using Clock = std::chrono::system_clock;

    struct Item {
        std::string stId, stNo, title, price, degree, person, phone, personId, projectId, cityId, positionName,
            createTime, description, gcId, classifyName, state;
        // The record ids its photos are registered under, as published.
        std::string coverId, recordId;
        // Demo pictures: paths below "files/".
        std::vector<std::string> demoPictures;
    };

    static constexpr const char* kCategoriesPath = "kvtapp/rest/secondhandTradingInfo/getCategoryArrayList";
    static constexpr const char* kListPath = "kvtapp/rest/secondhandTradingInfo/tradingList";
    static constexpr const char* kDetailPath = "kvtapp/rest/secondhandTradingInfo/tradingDetail";
    static constexpr const char* kUploadPath = "kvtapp/rest/secondhandTradingInfo/uploadTrading";
    static constexpr const char* kDeletePath = "kvtapp/rest/secondhandTradingInfo/delTrading";

    FleaMarketService(const std::filesystem::path& dataDir, const SuggestionService& files);

    void install(StandInServer& server) override;

    // Scripting for tests and the demo.
    bool approve(const std::string& stId);
    void addItem(Item item);
    void setNow(std::function<Clock::time_point()> now);

    std::vector<Item> items() const;
    std::optional<Item> item(const std::string& stId) const;

    Reply getCategoryArrayList(const RecordedRequest& request) const;
    Reply tradingList(const RecordedRequest& request) const;
    Reply tradingDetail(const RecordedRequest& request) const;
    Reply uploadTrading(const RecordedRequest& request);
    Reply delTrading(const RecordedRequest& request);

private:
    struct Category {
        std::string gcId, gcName, clientShow, parentId;
    };

    void seed(const std::filesystem::path& dataDir);
    std::string now() const;
    std::string pictureOf(const Item& item) const;
    const Category* category(const std::string& gcId) const;

    const SuggestionService& m_files;
    const StandInServer* m_server { nullptr }; // whose address the pictures are on
    mutable std::mutex m_mutex;
    std::vector<Category> m_categories;
    std::map<std::string, std::string> m_projectNames;
    std::map<std::string, std::string> m_cityNames;
    // Oldest first; lists answer newest first.
    std::vector<Item> m_items;
    int m_nextNumber { 1 };
    std::function<Clock::time_point()> m_now;
};

}
