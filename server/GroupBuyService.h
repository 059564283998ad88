#pragma once

#include "server/OperatorServices.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class FavouritesService;
struct RecordedRequest;
struct Reply;

// The group-buy deals of "rest/goodsModuleInfo", seeded from seed/groupbuys.xml: "getGoodsModuleListForGroupBuy"
// (a project's deals, a page of "perSize" from "pageNum", each one "goods" element whose "groupBuyState" the
// service works out from the sale times: "1" on sale, "2" ended, "3" not started), "getGbDetail" (one "goods"
// element, none for an unknown deal) and "getGbShops" (the deal's "shop" elements). Deals are favourites of
// kind "4" through the goods favourite operations, which the FavouritesService learns from this module.
class GroupBuyService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    using Clock = std::chrono::system_clock;

    struct Deal {
        std::string projectId;
        Fields fields; // in the order of the seed
        std::vector<Fields> shops;
        std::string field(const std::string& key) const;
        void set(const std::string& key, const std::string& value);
    };

    GroupBuyService(const std::filesystem::path& dataDir, FavouritesService& favourites);

    void install(StandInServer& server) override;

    void addDeal(Deal deal);
    void setDealField(const std::string& goodsId, const std::string& key, const std::string& value);
    std::optional<Deal> deal(const std::string& goodsId) const;
    // The instant the sale states are worked out at; the system clock unless a test sets another.
    void setNow(std::function<Clock::time_point()> now);

    Reply getGoodsModuleListForGroupBuy(const RecordedRequest& request) const;
    Reply getGbDetail(const RecordedRequest& request) const;
    Reply getGbShops(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);
    const Deal* find(const std::string& goodsId) const;
    std::string saleState(const Deal& deal) const;

    mutable std::mutex m_mutex;
    std::vector<Deal> m_deals;
    std::function<Clock::time_point()> m_now;
};

}
