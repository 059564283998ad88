/*
 * Tests the owner-profile module over a seed written in SetUp that holds one resident, 1001, and
 * one ownerInfo without a userId. The module is built over the data folder before the base
 * fixture's SetUp and installed on its server afterwards. Tests ask the owner list by infoId, post
 * edits through edit() and read the stored profile back with profile(). An edit is answered with a
 * <string> flag that saved() and refused() look for. Stored region fields keep ids, while the
 * query reply shows region names when a regions seed knows them.
 */
#include "server/OwnerProfileService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* kOwnerList = "/kvtapp/rest/projectSettingInfo/getOwnerList";
constexpr const char* kEdit = "/kvtapp/rest/crmServiceInfo/editOwnerInfo";

// The profile module over a seed with one resident, asked as the profile editor asks.
class OwnerProfileServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The second ownerInfo has no userId and is expected to be left out, so neither an empty
        // id nor any other id finds it.
        writeFile(dataDir / "seed" / "owners.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><owners><ownerInfo><userId>1001</userId>"
            "<ownerName>韩梅</ownerName><sex>1</sex><ownerPhone>13911112222</ownerPhone>"
            "<customPropert>业主</customPropert><priviceId>440000</priviceId><cityId>440300</cityId>"
            "</ownerInfo><ownerInfo><ownerName>no user id, left out</ownerName></ownerInfo></owners>");
        owners = std::make_unique<operatorstub::OwnerProfileService>(dataDir);
        OperatorTest::SetUp();
        owners->install(server);
    }

    // The module goes before the server: no handler may run on it after that.
    std::string edit(const std::string& form)
    {
        auto reply = client->Post(kEdit, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply);
        // A missing reply yields an empty body, which neither saved() nor refused() accepts.
        return reply ? reply->body : "";
    }

    // Both only look for the flag element anywhere in the body, not at the whole reply.
    static bool saved(const std::string& body) { return body.find("<string>1</string>") != std::string::npos; }
    static bool refused(const std::string& body) { return body.find("<string>0</string>") != std::string::npos; }

    std::unique_ptr<operatorstub::OwnerProfileService> owners;
};

TEST_F(OwnerProfileServiceTest, TheOwnerQueryAnswersOnlyAKnownResident)
{
    auto known = client->Get(std::string(kOwnerList) + "?infoId=1001");
    ASSERT_TRUE(known);
    EXPECT_NE(known->body.find("<ownerInfo>"), std::string::npos);
    for (auto* field : { "<ownerName>韩梅</ownerName>", "<sex>1</sex>", "<ownerPhone>13911112222</ownerPhone>",
             "<customPropert>业主</customPropert>", "<priviceId>440000</priviceId>", "<cityId>440300</cityId>" })
        EXPECT_NE(known->body.find(field), std::string::npos) << field;

    // A different id, an empty id and no infoId at all each get a reply without an ownerInfo
    // element.
    for (auto* query : { "?infoId=2002", "?infoId=", "" }) {
        auto unknown = client->Get(std::string(kOwnerList) + query);
        ASSERT_TRUE(unknown);
        EXPECT_EQ(unknown->body.find("<ownerInfo>"), std::string::npos) << query;
    }
}

TEST_F(OwnerProfileServiceTest, AnEditIsStoredAndARegionOnlyWhenSent)
{
    // userName is percent-encoded UTF-8, and the stored name is the decoded text; no provinceId or
    // cityId is sent.
    EXPECT_TRUE(saved(edit("userId=1001&userName=%E6%9D%8E&sex=0&property=P&ownerPhone=13700001111")));
    auto stored = owners->profile("1001");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ownerName, "李");
    EXPECT_EQ(stored->sex, "0");
    EXPECT_EQ(stored->customPropert, "P");
    EXPECT_EQ(stored->ownerPhone, "13700001111");
    EXPECT_EQ(stored->priviceId, "440000") << "no region sent: the stored one stays";
    EXPECT_EQ(stored->cityId, "440300");

    // Sending both region ids overwrites the seeded 440000 and 440300.
    EXPECT_TRUE(saved(edit("userId=1001&userName=x&sex=1&property=P&ownerPhone=1&provinceId=330000&cityId=330100")));
    EXPECT_EQ(owners->profile("1001")->priviceId, "330000");
    EXPECT_EQ(owners->profile("1001")->cityId, "330100");
}

TEST_F(OwnerProfileServiceTest, AnEditOfAnUnknownOwnerIsRefused)
{
    // An unknown id, a form without userId and an empty userId are all refused; none of them
    // creates a profile or changes 1001's name.
    for (auto* form :
        { "userId=2002&userName=x&sex=0&property=P&ownerPhone=1", "userName=x&sex=0", "userId=&userName=x" }) {
        SCOPED_TRACE(form);
        EXPECT_TRUE(refused(edit(form)));
    }
    EXPECT_FALSE(owners->profile("2002"));
    EXPECT_FALSE(owners->profile(""));
    EXPECT_EQ(owners->profile("1001")->ownerName, "韩梅");
}

TEST_F(OwnerProfileServiceTest, TheOwnerQueryNamesTheRegionWhoseIdsWereStored)
{
    // regions.xml is written after SetUp built the first module, so a new module is built and
    // installed here to read it.
    writeFile(dataDir / "seed" / "regions.xml",
        "<regions><province><cityId>440000</cityId><cityName>广东省</cityName>"
        "<city><cityId>440300</cityId><cityName>深圳市</cityName></city></province>"
        "<province><cityId>330000</cityId><cityName>浙江省</cityName></province></regions>");
    owners = std::make_unique<operatorstub::OwnerProfileService>(dataDir);
    owners->install(server);
    auto region = [this] {
        auto reply = client->Get(std::string(kOwnerList) + "?infoId=1001");
        EXPECT_TRUE(reply);
        auto body = reply ? reply->body : "";
        // Takes the text between the first opening tag and the first closing tag. For cityId the
        // opening tag is 8 characters, so the value starts at open + 8 and is close - open - 8
        // long; a missing tag gives (none).
        auto field = [&body](const std::string& name) {
            auto open = body.find("<" + name + ">");
            auto close = body.find("</" + name + ">");
            return open == std::string::npos || close == std::string::npos
                ? std::string("(none)")
                : body.substr(open + name.size() + 2, close - open - name.size() - 2);
        };
        return field("priviceId") + " " + field("cityId");
    };
    EXPECT_EQ(region(), "广东省 深圳市");

    // shown is what the query reply holds for province and city after the edit, and stored is the
    // province id kept. An empty cityId shows an empty city, and ids the regions seed lacks are
    // shown as the ids themselves.
    struct Case {
        const char* form;
        const char* shown;
        const char* stored;
    } cases[] {
        { "&provinceId=330000&cityId=", "浙江省 ", "330000" },
        { "&provinceId=990000&cityId=990100", "990000 990100", "990000" },
        { "&provinceId=440000&cityId=440300", "广东省 深圳市", "440000" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_TRUE(saved(edit(std::string("userId=1001&userName=x&sex=1&property=P&ownerPhone=1") + c.form)));
        EXPECT_EQ(region(), c.shown);
        EXPECT_EQ(owners->profile("1001")->priviceId, c.stored) << "the ids are what is kept";
    }
}
}
