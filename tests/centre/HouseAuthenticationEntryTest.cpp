#include "account/addresses/RoadAddressManageViewController.h"
#include "account/addresses/RoadData.h"
#include "app/BaseModel.h"
#include "app/UserModel.h"
#include "platform/ui/Button.h"
#include "server/AddressBookService.h"
#include "tests/centre/PersonalCenterFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr const char* kLogPath = "kvtapp/rest/userInfo/saveHvrLoginLog";

// The personal centre of resident 1001 over the address book module, with two houses in the demo data.
class HouseAuthenticationEntryTest : public apptest::PersonalCenterFixture {
protected:
    void SetUp() override
    {
        auto folder = home.path() / "data/kvtapp/rest/crmServiceInfo";
        std::filesystem::create_directories(folder);
        // Both houses are in project 7. Only h1 carries authen "1", so only its project is named
        // in the header; h2 with "2" still counts in the road list.
        std::string houses = "<list>" + item("h1", "阳光花园", "1") + item("h2", "西湖印象", "2") + "</list>";
        std::ofstream(folder / "registerOwnerByOpenid.xml") << "<root><list><userId>1001</userId></list></root>";
        std::ofstream(folder / "getBuildLocation.xml") << houses;
        // The same two records are served under both file names, so the page and the houses screen
        // read identical data.
        std::ofstream(folder / "crmBuildLocation.xml") << houses;
        book = std::make_unique<operatorstub::AddressBookService>(home.path() / "data");
        PersonalCenterFixture::SetUp();
        // The service is installed only after the base SetUp, which starts the server, and its
        // scripted log reply follows.
        book->install(server);
        server.script(kLogPath, apptest::xmlString("1"));
        Record user { { "userId", "1001" }, { "userName", "李雷" }, { "userAccount", "13800138000" } };
        // The user goes both into the stored record and into the delegate's user list, which
        // decides what the page shows.
        LoginConfig::Instance().saveUserInfo(user, 2);
        app->userArray().push_back(BaseModel::fromDictionary<UserModel>(user));
        defaults().setString("projectId", "7");
    }

    // For example, item("h1", "阳光花园", "1") gives relateId h1, buildingId B-h1 and authen 1, with
    // projectId 7 matching the default set below.
    static std::string item(const std::string& relateId, const std::string& projectName, const std::string& authen)
    {
        return "<buildingLocation><relateId>" + relateId + "</relateId><projectId>7</projectId><projectName>"
            + projectName + "</projectName><buildingId>B-" + relateId + "</buildingId><address>1栋</address><authen>"
            + authen + "</authen><isDefault>2</isDefault></buildingLocation>";
    }

    std::unique_ptr<operatorstub::AddressBookService> book;
};

TEST_F(HouseAuthenticationEntryTest, HeaderReadsTheRecordsAsRoadDataAndItsLinkOpensTheHouses)
{
    showPage();
    settle();
    ASSERT_EQ(page->roadList().size(), 2u);
    EXPECT_EQ(page->roadList()[1]->authen(), "2");
    EXPECT_EQ(page->userName()->text(), "李雷 认证社区:阳光花园 ");
    harness.snapshot("personal-centre-houses-link");

    // Requests from loading the page are dropped, so the log count below covers only the tap.
    server.clearRequests();
    ASSERT_TRUE(harness.tapText("我的认证地址"));
    auto houses = std::dynamic_pointer_cast<RoadAddressManageViewController>(navigation->topViewController());
    ASSERT_TRUE(houses);
    EXPECT_EQ(houses->showType(), 1);
    EXPECT_EQ(houses->isAddressSel(), 2);
    settle();
    auto logs = server.requestsTo(kLogPath);
    ASSERT_EQ(logs.size(), 1u);
    // ownerId is the signed-in userId and projectId comes from the defaults set in SetUp.
    EXPECT_EQ(logs[0].params,
        (operatorstub::Fields {
            { "ownerId", "1001" }, { "projectId", "7" }, { "moduleId", "70" }, { "fromId", "40" } }));
    EXPECT_EQ(houses->roadDataArray().size(), 2u);
    EXPECT_EQ(defaults().string("authenStatus"), "YES");

    // Looking only: a tap on a house hands nothing over and stays.
    houses->didSelectRowAtIndexPath(*houses->roadAddressTable(), { 0, 1 });
    EXPECT_EQ(navigation->topViewController(), houses);
}

}
