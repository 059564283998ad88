#include "app/XmlReader.h"
#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The demo operator, as the demo program installs it over its own data.
class DemoPicturesTest : public OperatorTest {
protected:
    void SetUp() override
    {
        services = std::make_unique<operatorstub::OperatorServices>(demo);
        services->install(server);
        OperatorTest::SetUp();
        server.setDataDirectory(demo);
    }

    // Each record's picture paths by its name, as the screens read them.
    std::map<std::string, std::string> picturesByName(
        const std::string& path, const std::string& element, const std::string& name, const std::string& picture)
    {
        std::map<std::string, std::string> found;
        auto result = client->Get("/kvtapp/rest/" + path);
        EXPECT_TRUE(result && result->status == 200) << path;
        if (!result)
            return found;
        for (auto& record : XmlReader::getArrayFromXML(result->body, element))
            found[record[name]] = record[picture];
        return found;
    }

    std::string pictureBytes(const std::string& picture)
    {
        auto result = client->Get("/files/" + picture);
        EXPECT_TRUE(result && result->status == 200) << picture;
        if (!result)
            return {};
        EXPECT_EQ(result->get_header_value("Content-Type"), "image/jpeg") << picture;
        return result->body;
    }

    std::filesystem::path demo { std::filesystem::path(__FILE__).parent_path() / "../../server/demo" };
    std::unique_ptr<operatorstub::OperatorServices> services;
};

}

// A service, a deal or a shop shows a picture of what it sells: the pictures drawn for them, never another
// goods' picture (a milk carton for appliance cleaning, a thermos for air conditioners, milk for coffee).
TEST_F(DemoPicturesTest, ServicesDealsAndShopsShowPicturesOfWhatTheySell)
{
    auto services
        = picturesByName("crmServiceInfo/serviceTypeList?projectId=7", "serviceType", "goodsName", "goodsUrl");
    auto deals = picturesByName("goodsModuleInfo/getGoodsModuleListForGroupBuy?projectId=7&pageNum=1&perSize=100",
        "goods", "goodsName", "goodsUrl");
    auto shops = picturesByName(
        "crmManageSellerInfo/manageSellerList?projectId=7", "crmManageSeller", "businessName", "businessPicUrl");
    struct Case {
        const char* what;
        std::string shown;
        std::string picture;
    };
    const Case cases[] = {
        { "更多服务 家电清洗", services["家电清洗"], "services/appliance-cleaning.jpg" },
        { "团购 空调清洗", deals["空调清洗两台团购"], "services/appliance-cleaning.jpg" },
        { "团购 咖啡下午茶", deals["街角咖啡双人下午茶"], "goods/coffee.jpg" },
        { "周边商家 街角咖啡", shops["街角咖啡"], "goods/coffee.jpg" },
    };
    const auto milk = pictureBytes("goods/milk.jpg");
    const auto thermos = pictureBytes("goods/g1021.jpg");
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.shown, c.picture);
        auto bytes = pictureBytes(c.shown);
        EXPECT_FALSE(bytes.empty());
        EXPECT_NE(bytes, milk);
        EXPECT_NE(bytes, thermos);
    }
    EXPECT_NE(pictureBytes("services/appliance-cleaning.jpg"), pictureBytes("goods/coffee.jpg"));
}
