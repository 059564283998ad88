#include "app/RequestFailure.h"
#include "centre/PersonalCenterViewController.h"
#include "tests/journeys/SignedInJourney.h"

#include <functional>

namespace {

using namespace journeytest;

constexpr const char* kHousesPath = "kvtapp/rest/crmServiceInfo/crmBuildLocation";

enum class HousesOutage { ServerError, NoDocument, NoReply };

struct HousesCase {
    const char* name;
    HousesOutage outage;
    const char* failure;
};

// The header of tab "我" names the resident and the estates their houses are authenticated in. Houses that did
// not come are not a resident without any, nor a resident without a name: the header names the resident and says
// the failure, and shows the houses once they come.
class MeHeaderJourney : public SignedInJourney, public testing::WithParamInterface<HousesCase> { };

TEST_P(MeHeaderJourney, HousesThatDidNotComeAreSaidUnderTheResidentsName)
{
    auto& c = GetParam();
    int port = server.port();
    switch (c.outage) {
    case HousesOutage::ServerError:
        server.handle(kHousesPath, [](const operatorstub::RecordedRequest&) {
            return operatorstub::Reply { 500, "text/plain", "Internal Server Error" };
        });
        break;
    case HousesOutage::NoDocument:
        server.handle(kHousesPath, [](const operatorstub::RecordedRequest&) {
            return operatorstub::Reply { 200, "text/xml", "维护中" };
        });
        break;
    case HousesOutage::NoReply:
        server.stop();
        break;
    }
    launch();
    auto me = openMeTab();
    ASSERT_TRUE(me);
    auto page = std::dynamic_pointer_cast<PersonalCenterViewController>(me->viewControllers().front());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userName()->text(), std::string("李雷\n") + c.failure);
    if (c.outage == HousesOutage::ServerError)
        harness.snapshot("journey-me-header-houses-failed");

    // Back on the tab with the operator answering: the houses show.
    if (c.outage == HousesOutage::NoReply)
        ASSERT_TRUE(server.start(port));
    else
        services.install(server);
    ASSERT_TRUE(openTab(0));
    ASSERT_TRUE(openMeTab());
    EXPECT_EQ(page->userName()->text(), "李雷 认证社区:阳光花园 ");
}

INSTANTIATE_TEST_SUITE_P(Outages, MeHeaderJourney,
    testing::Values(HousesCase { "ServerError", HousesOutage::ServerError, kServiceFailureText },
        HousesCase { "NoDocument", HousesOutage::NoDocument, kServiceFailureText },
        HousesCase { "NoReply", HousesOutage::NoReply, kNoNetworkText }),
    [](const testing::TestParamInfo<HousesCase>& info) { return std::string(info.param.name); });

}
