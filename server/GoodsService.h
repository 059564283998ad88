#pragma once

#include "server/OperatorServices.h"
#include "server/RequestContext.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class FavouritesService;
struct RecordedRequest;
struct Reply;

// The mall catalogue of "rest/goodsModuleInfo" and the mall banner of "rest/goodsSlideInfo", seeded from
// seed/goods.xml: "getGoodsDetail" (one "goods" element, none for an unknown id), "getEvaluations" (the
// goods' comments, a page of "perSize" when "pageNum" is sent, else all), "getGoodsByCategoryRec" (for "recType"
// "4" the recommended floors, each with its goods as a JSON-array text in "GoodsList"; else, for a "moduleType",
// a page of that module's "goods" on the shelf with "goodsName" within their name: the neighbourhood shop's
// everyday discounts are module "1", the store grid's goods module "2"; nothing for anything else),
// "getSlideListByType" (the mall banner) and the goods favourites, kept in the FavouritesService:
// "getFavoritesByGoodsId" ("1" or "0") and "saveOrDelFavorites" ("1" done, "0" refused for an unknown
// resident or goods). The lists of the mall: "getGoodsCategoryArrayList" (the top-level categories, then their
// sub-categories, as "goodsCategory" elements) and "getGoodsByCategoryAndSort" (a page of "goods" filtered by
// text, kind, module and category and sorted by "type"). Flash-sale goods (module "3") carry a sale window
// named in the seed ("nextYear", "nextMonth", "laterThisMonth", "running", "twoDaysLeft", "ended"), turned into start
// and end texts relative to the service's clock whenever they are sent.
//
// A goods' one special-price unit is sold once a resident: "specialOfferBuy" answers "1" to a request whose
// "userId" names a resident who ordered it at the special price (takeSpecialOffers), else the catalogue's
// own value ("1" for the demo's goods whose special unit was bought before). A unit taken by an order comes
// back when that order is cancelled before it is paid (giveBackSpecialOffers).
class GoodsService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Goods {
        Fields fields; // in the order of the seed
        std::string field(const std::string& key) const;
        void set(const std::string& key, const std::string& value);
    };
    struct Category {
        std::string gcId, gcName, clientShow, goodsUrl;
    };
    struct SubCategory {
        std::string gcId, gcName, parentId;
        std::vector<std::string> goodsIds;
    };
    using Clock = std::chrono::system_clock;
    struct Comment {
        std::string goodsId;
        Fields fields;
    };

    GoodsService(const std::filesystem::path& dataDir, FavouritesService& favourites);

    void install(StandInServer& server) override;

    std::optional<Goods> goods(const std::string& goodsId) const;
    // The goods as one resident is answered it: "specialOfferBuy" says whether that resident had its special unit.
    std::optional<Goods> goodsFor(const std::string& goodsId, const std::string& userId) const;
    // Whether the resident ordered the goods' special unit; recorded by the goods order that took it.
    bool specialOfferBought(const std::string& userId, const std::string& goodsId) const;
    void recordSpecialOffer(const std::string& userId, const std::string& goodsId);
    // Takes the resident's special units of the goods for the order orderNum, all or none: false, and nothing
    // taken, when the resident had one of them already or a goods is named twice.
    bool takeSpecialOffers(
        const std::string& userId, const std::vector<std::string>& goodsIds, const std::string& orderNum);
    // One goods line of an order as every order road prices it: each unit at the catalogue's current price, and one
    // unit at the special price when the line claims it (`specialCents`) while the goods, as the resident is answered
    // it (goodsFor), still offers that resident its special unit; once a goods in an order (`claimed`: the goods whose
    // special unit the order claimed so far, to which this one is added). None when the line's price is not the
    // catalogue's or its claim does not hold.
    static std::optional<int64_t> orderLineCents(const Goods& goods, const std::string& goodsId, int64_t priceCents,
        std::optional<int64_t> specialCents, int64_t count, std::vector<std::string>& claimed);
    // Gives back the special units that the order took (it was cancelled before it was paid).
    void giveBackSpecialOffers(const std::string& userId, const std::string& orderNum);
    // Changes one field of a goods of the catalogue (tests: stock, shelf, sale window).
    void setGoodsField(const std::string& goodsId, const std::string& key, const std::string& value);
    void addGoods(Goods goods);
    void setCategories(std::vector<Category> categories);
    void setSubCategories(std::vector<SubCategory> subCategories);
    // The clock the sale windows are counted from (tests: the app's settable clock).
    void setNow(std::function<Clock::time_point()> now);
    void setComments(const std::string& goodsId, std::vector<Comment> comments);
    size_t goodsCount() const;
    std::vector<Goods> catalogue() const;

    Reply getGoodsDetail(const RecordedRequest& request) const;
    Reply getEvaluations(const RecordedRequest& request) const;
    // Pages are "pageNum" from 1 and "perSize" (10 when missing), none above 2^31 - 1.
    Reply getGoodsByCategoryRec(const RecordedRequest& request) const;
    Reply getSlideListByType(const RecordedRequest& request) const;
    Reply getGoodsCategoryArrayList(const RecordedRequest& request) const;
    Reply getGoodsByCategoryAndSort(const RecordedRequest& request) const;
    // The start and end texts of a named sale window at an instant, in local time; none for an unknown name.
    static std::optional<std::pair<std::string, std::string>> saleWindow(
        const std::string& name, Clock::time_point now);
    Reply getFavoritesByGoodsId(const RecordedRequest& request) const;
    Reply saveOrDelFavorites(const RecordedRequest& request);

private:
    void seed(const std::filesystem::path& dataDir);
    const Goods* find(const std::string& goodsId) const;
    // The goods' fields as sent to a resident (none for nobody signed in): without the operator's own fields,
    // the sale window turned into times, the resident's special unit. Called with the lock held.
    Fields sentFields(const Goods& goods, const std::string& userId) const;
    Goods forResident(Goods goods, const std::string& userId) const;
    bool matchesText(const Goods& goods, int searchType, const std::string& text) const;
    Reply recommendedFloors(const RecordedRequest& request) const;
    Reply moduleGoods(const RecordedRequest& request) const;
    // The page asked of the goods found, as sent to the resident asking. Called with the lock held.
    Reply goodsPage(const std::vector<const Goods*>& found, const RecordedRequest& request) const;

    FavouritesService& m_favourites;
    mutable std::mutex m_mutex;
    std::vector<Goods> m_goods;
    // Resident and goods, with the number of the order that took the unit (empty when none is known).
    std::map<std::pair<std::string, std::string>, std::string> m_specialBuyers;
    std::vector<Category> m_categories;
    std::vector<SubCategory> m_subCategories;
    std::function<Clock::time_point()> m_now { [] { return RequestContext::now(); } };
    std::vector<Comment> m_comments;
    std::vector<Fields> m_slides;
};

}
