#include "server/OperatorServices.h"
#include "server/OperatorWebPagesService.h"
#include "tests/server/OperatorTest.h"

#include <regex>
#include <string>

namespace {

// Every address the operator hands out (where the wallet tells of a bill payment, where a picture is served)
// is on the server's own address: a request that names another host in its Host line chooses none of them.
class OwnAddressesTest : public OperatorTest {
protected:
    void SetUp() override
    {
        services.install(server);
        OperatorTest::SetUp();
    }

    std::filesystem::path demo { std::filesystem::path(__FILE__).parent_path() / "../../server/demo" };
    operatorstub::OperatorServices services { demo };
};

TEST_F(OwnAddressesTest, NoAddressIsTakenFromTheRequestsHost)
{
    struct Case {
        const char* name;
        std::string pathAndQuery;
        std::string address; // what the reply must hold, in the form the reply writes it
    };
    auto own = server.baseURL(); // http://127.0.0.1:<port>/
    auto escapedOwn = std::regex_replace(std::regex_replace(own, std::regex(":"), "%3A"), std::regex("/"), "%2F");
    const Case cases[] = {
        { "the bill payment's notice address", std::string("/") + operatorstub::OperatorWebPagesService::kPayPath
              + "?buildingId=B7-3-1202",
            escapedOwn + "kvtapp%2Fpage%2Ftazu%2Fnotify_url.jsp" },
        { "a flea-market listing's pictures", "/kvtapp/rest/secondhandTradingInfo/tradingList?projectId=7",
            own + "files/" },
        { "a house's pictures", "/kvtapp/rest/houseInfo/houseDetail?recordId=H001", own + "files/" },
        { "a new building's pictures", "/kvtapp/rest/projectInfo/projectShowDetail?projectId=P01", own + "files/" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.name);
        httplib::Headers headers { { "Host", "evil.example:9999" }, { "User-Agent", "Mozilla/5.0;kvtios(1001,7)" } };
        auto reply = client->Get(each.pathAndQuery, headers);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->body.find("evil.example"), std::string::npos) << reply->body;
        EXPECT_NE(reply->body.find(each.address), std::string::npos) << reply->body;
    }
}

}
