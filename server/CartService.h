#pragma once

#include "server/OperatorServices.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class GoodsService;
class SignInService;
struct RecordedRequest;
struct Reply;

// The residents' carts of "rest/goodsModuleInfo", the master copy that the app mirrors. Each resident has
// one list of lines (project, goods id, style, count): "saveShoppingCartOrder" sets a line's count ("goodsNum"
// "0" deletes it) and answers "1", or "0" when it refuses; "getShoppingsDetail" answers the resident's lines
// as "goods" elements with the goods' catalogue fields (none for a user the sign-in does not know). A
// resident's cart starts, when first used, as the lines of the demo file of "getShoppingsDetail" in the data
// folder (read at that moment). An order leaves the cart as it was: the app removes the lines it ordered from the
// cart, since an order made at once of a goods in the cart sends the same request as one of the cart's lines.
// Refused: no resident, or once told of the residents one the sign-in does not know; a goods the catalogue
// lacks or that is off the shelf, a style the goods does not have, a count that is not a whole number from 0
// to 999, and every save while refuseSaves() is on.
// "getGoodsBySeller" answers the catalogue's goods on the shelf of one seller ("sellerId") as "result"
// elements (goodsId, goodsName, goodsPrice and the pictures as goodsPic); an unknown seller has none.
class CartService : public ServiceModule {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Line {
        std::string projectId, goodsId, style;
        int64_t count { 0 };
        // The line's own fields, for a goods of the demo file that the catalogue does not hold.
        Fields fields;
    };

    CartService(const std::filesystem::path& dataDir, const GoodsService& goods);

    void install(StandInServer& server) override;
    // The residents who may keep a cart; without them any user id may.
    void setResidents(const SignInService& residents) { m_residents = &residents; }

    // Scripts refusals: while on, every save answers "0" and changes nothing.
    void refuseSaves(bool refuse);
    std::vector<Line> cartOf(const std::string& userId);
    void setCart(const std::string& userId, std::vector<Line> lines);

    Reply saveShoppingCartOrder(const RecordedRequest& request);
    Reply getShoppingsDetail(const RecordedRequest& request);
    Reply getGoodsBySeller(const RecordedRequest& request) const;

private:
    std::vector<Line>& cartLocked(const std::string& userId);
    bool isResident(const std::string& userId) const;

    std::filesystem::path m_dataDir;
    const GoodsService& m_goods;
    const SignInService* m_residents { nullptr };
    std::mutex m_mutex;
    bool m_refuse { false };
    std::map<std::string, std::vector<Line>> m_carts;
};

}
