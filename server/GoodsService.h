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

class FavouritesService;
struct RecordedRequest;
struct Reply;

// The mall catalogue of "rest/goodsModuleInfo" and the mall banner of "rest/goodsSlideInfo", seeded from
// seed/goods.xml: "getGoodsDetail" (one "goods" element, none for an unknown id), "getEvaluations" (the
// goods' comments, a page of "perSize" when "pageNum" is sent, else all), "getGoodsByCategoryRec" (the
// recommended floors for "recType" "4", each with its goods as a JSON-array text in "GoodsList"),
// "getSlideListByType" (the mall banner) and the goods favourites, kept in the FavouritesService:
// "getFavoritesByGoodsId" ("1" or "0") and "saveOrDelFavorites" ("1" done, "0" refused for an unknown
// resident or goods).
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
    struct Comment {
        std::string goodsId;
        Fields fields;
    };

    GoodsService(const std::filesystem::path& dataDir, FavouritesService& favourites);

    void install(StandInServer& server) override;

    std::optional<Goods> goods(const std::string& goodsId) const;
    // Changes one field of a goods of the catalogue (tests: stock, shelf, sale window).
    void setGoodsField(const std::string& goodsId, const std::string& key, const std::string& value);
    void addGoods(Goods goods);
    void setCategories(std::vector<Category> categories);
    void setComments(const std::string& goodsId, std::vector<Comment> comments);
    size_t goodsCount() const;
    std::vector<Goods> catalogue() const;

    Reply getGoodsDetail(const RecordedRequest& request) const;
    Reply getEvaluations(const RecordedRequest& request) const;
    Reply getGoodsByCategoryRec(const RecordedRequest& request) const;
    Reply getSlideListByType(const RecordedRequest& request) const;
    Reply getFavoritesByGoodsId(const RecordedRequest& request) const;
    Reply saveOrDelFavorites(const RecordedRequest& request);

private:
    void seed(const std::filesystem::path& dataDir);
    const Goods* find(const std::string& goodsId) const;

    FavouritesService& m_favourites;
    mutable std::mutex m_mutex;
    std::vector<Goods> m_goods;
    std::vector<Category> m_categories;
    std::vector<Comment> m_comments;
    std::vector<Fields> m_slides;
};

}
