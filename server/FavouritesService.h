#pragma once

#include "server/OperatorServices.h"

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace operatorstub {

struct RecordedRequest;
struct Reply;
class SignInService;

// The residents' favourites of "rest/goodsModuleInfo": "getFavoritesByType" answers the favourites of one
// kind ("7" goods, "3" limit-buy goods, "4" group-buys) of the resident named by "userId", one "result"
// element each, in the order they were added. A resident the store does not know is refused with status
// 403, so nobody reads another list by guessing ids; the residents of the operator's register are known (an
// empty list until they add one). An unknown kind is an empty list. Seeded from
// seed/favourites.xml of the demo data.
class FavouritesService : public ServiceModule {
public:
    struct Favourite {
        std::string type, goodsId, goodsName, picUrl, salePrice;
    };

    explicit FavouritesService(const std::filesystem::path& dataDir);

    void install(StandInServer& server) override;

    // The operator's register of residents, whom it knows besides the seeded owners.
    void setResidents(const SignInService& residents) { m_register = &residents; }
    void addOwner(const std::string& userId);
    void addFavourite(const std::string& userId, Favourite favourite);
    void removeFavourite(const std::string& userId, const std::string& type, const std::string& goodsId);
    bool isKnownOwner(const std::string& userId) const;
    std::vector<Favourite> favouritesOf(const std::string& userId, const std::string& type) const;

    // Goods sold outside the mall catalogue (group-buys) can be favourites too: their module answers here
    // what such a favourite holds, so that the goods favourite operations take them with their own kind.
    using GoodsLookup = std::function<std::optional<Favourite>(const std::string& goodsId)>;
    void addGoodsLookup(GoodsLookup lookup);
    std::optional<Favourite> lookUpGoods(const std::string& goodsId) const;

    Reply getFavoritesByType(const RecordedRequest& request) const;

private:
    void seed(const std::filesystem::path& dataDir);

    const SignInService* m_register { nullptr };
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Favourite>> m_owners;
    std::vector<GoodsLookup> m_lookups;
};

}
