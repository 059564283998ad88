#include "server/SeedXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using operatorstub::SeedXml::Element;

const std::filesystem::path kDemo = std::filesystem::path(__FILE__).parent_path() / "../../server/demo";

std::vector<std::string> piecesOf(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start { 0 };
    while (true) {
        auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

Element demoFile(const std::string& relativePath)
{
    auto root = operatorstub::SeedXml::read(kDemo / relativePath);
    EXPECT_TRUE(root) << relativePath;
    return root.value_or(Element {});
}

// The demo's catalogue, deals and home services by id, read from the seed files as the stand-in reads them.
class DemoDataTest : public testing::Test {
protected:
    void SetUp() override
    {
        catalogue = demoFile("seed/goods.xml");
        for (auto* goods : operatorstub::SeedXml::all(catalogue, "goods")) {
            if (!goods->field("goodsId").empty())
                goodsById[goods->field("goodsId")] = goods;
        }
        deals = demoFile("seed/groupbuys.xml");
        for (auto* deal : operatorstub::SeedXml::all(deals, "goods"))
            dealIds.insert(deal->field("goodsId"));
        services = demoFile("seed/home-services.xml");
        for (auto* service : operatorstub::SeedXml::all(services, "goods"))
            serviceIds.insert(service->field("goodsId"));
        ASSERT_FALSE(goodsById.empty());
        ASSERT_FALSE(dealIds.empty());
        ASSERT_FALSE(serviceIds.empty());
    }

    const Element* goods(const std::string& goodsId) const
    {
        auto found = goodsById.find(goodsId);
        return found == goodsById.end() ? nullptr : found->second;
    }

    Element catalogue, deals, services;
    std::map<std::string, const Element*> goodsById;
    std::set<std::string> dealIds, serviceIds;
};

// Every line of the demo cart can be ordered: its goods is in the catalogue, of the seller and name the line
// shows, and in a style that the goods has.
TEST_F(DemoDataTest, CartLinesAreGoodsOfTheCatalogueInStylesTheyHave)
{
    auto cart = demoFile("kvtapp/rest/goodsModuleInfo/getShoppingsDetail.xml");
    auto lines = operatorstub::SeedXml::all(cart, "goods");
    ASSERT_FALSE(lines.empty());
    for (auto* line : lines) {
        SCOPED_TRACE(line->field("goodsName"));
        auto* known = goods(line->field("goodsId"));
        ASSERT_TRUE(known) << line->field("goodsId");
        EXPECT_EQ(line->field("goodsName"), known->field("goodsName"));
        EXPECT_EQ(line->field("sellerId"), known->field("sellerId"));
        auto styles = piecesOf(known->field("standardModel"), ',');
        EXPECT_NE(std::find(styles.begin(), styles.end(), line->field("standardModel")), styles.end())
            << "style " << line->field("standardModel") << " of " << known->field("standardModel");
    }
}

// The demo orders' goods lines name goods of the catalogue, one id a line, each with the goods' own name, and
// each order names the seller of its goods, under that seller's own name.
TEST_F(DemoDataTest, OrderLinesNameGoodsOfTheCatalogueAndTheirSeller)
{
    std::map<std::string, std::string> sellerNames;
    for (auto& [id, known] : goodsById) {
        if (!known->field("sellerId").empty())
            sellerNames.emplace(known->field("sellerId"), known->field("sellerName"));
    }
    auto orders = demoFile("seed/orders.xml");
    int goodsOrders { 0 };
    for (auto* order : operatorstub::SeedXml::all(orders, "crmOrder")) {
        if (order->field("kind") == "service")
            continue;
        ++goodsOrders;
        SCOPED_TRACE(order->field("orderId"));
        auto seller = sellerNames.find(order->field("sellerId"));
        ASSERT_NE(seller, sellerNames.end()) << "no demo seller " << order->field("sellerId");
        EXPECT_EQ(order->field("sellerName"), seller->second);
        auto ids = piecesOf(order->field("goodsIds"), ',');
        auto lines = piecesOf(order->field("materials"), ',');
        ASSERT_EQ(ids.size(), lines.size());
        for (size_t i = 0; i < ids.size(); ++i) {
            auto* known = goods(ids[i]);
            ASSERT_TRUE(known) << ids[i];
            EXPECT_EQ(piecesOf(lines[i], ':').front(), known->field("goodsName"));
            EXPECT_EQ(known->field("sellerId"), order->field("sellerId")) << ids[i] << " is another seller's";
        }
    }
    EXPECT_GT(goodsOrders, 0);
}

// What else names a goods, a deal or a service names one that exists: the categories' goods, the comments,
// the home page's slides, the favourites, the buy-and-get coupons and the home-service orders.
TEST_F(DemoDataTest, ReferencesToGoodsDealsAndServicesResolve)
{
    auto isGoodsOrDeal = [&](const std::string& id) { return goods(id) || dealIds.contains(id); };
    for (auto* category : operatorstub::SeedXml::all(catalogue, "subCategory")) {
        for (auto& id : piecesOf(category->field("goods"), ',')) {
            if (!id.empty()) {
                EXPECT_TRUE(goods(id)) << "category " << category->field("gcName") << " names " << id;
            }
        }
    }
    for (auto* comment : operatorstub::SeedXml::all(catalogue, "evaluation"))
        EXPECT_TRUE(goods(comment->field("goodsId"))) << "a comment of " << comment->field("goodsId");

    // A slide of kind 7 opens a goods, of kind 3 the limit-buy list or one of its goods, of kind 4 a deal.
    auto checkSlides = [&](const std::vector<const Element*>& slides) {
        for (auto* slide : slides) {
            auto kind = slide->field("relatetype");
            if (kind == "7" || (kind == "3" && !slide->field("gmId").empty())) {
                EXPECT_TRUE(goods(slide->field("gmId"))) << slide->field("title");
            }
            if (kind == "4") {
                EXPECT_TRUE(dealIds.contains(slide->field("gmId"))) << slide->field("title");
            }
        }
    };
    auto home = demoFile("seed/home.xml");
    checkSlides(operatorstub::SeedXml::all(home, "slide"));
    checkSlides(operatorstub::SeedXml::all(home, "workSlide"));
    checkSlides(operatorstub::SeedXml::all(catalogue, "slide"));

    auto favourites = demoFile("seed/favourites.xml");
    auto favouriteList = operatorstub::SeedXml::all(favourites, "favorite");
    EXPECT_FALSE(favouriteList.empty());
    for (auto* favourite : favouriteList) {
        // Kinds 7 and 3 are goods, kind 4 a deal.
        auto id = favourite->field("goodsId");
        EXPECT_TRUE(favourite->field("type") == "4" ? dealIds.contains(id) : goods(id) != nullptr) << "favourite " << id;
    }

    auto coupons = demoFile("seed/coupons.xml");
    for (auto* coupon : operatorstub::SeedXml::all(coupons, "coupons")) {
        if (auto id = coupon->field("supportGoodsIds"); !id.empty()) {
            EXPECT_TRUE(isGoodsOrDeal(id)) << "coupon " << coupon->field("cpId") << " for " << id;
        }
    }

    for (auto* order : operatorstub::SeedXml::all(services, "order"))
        EXPECT_TRUE(serviceIds.contains(order->field("goodsId"))) << "home-service order " << order->field("orderId");
}

}
