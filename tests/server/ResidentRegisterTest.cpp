#include "server/OperatorServices.h"
#include "tests/server/OperatorTest.h"

#include <regex>
#include <string>

namespace {

// Every module as the demo program installs them, over the demo data: a phone the operator does not know signs
// in, which registers a new resident, and that resident is served by every module as a seeded one is.
class ResidentRegisterTest : public OperatorTest {
protected:
    void SetUp() override
    {
        services.install(server);
        OperatorTest::SetUp();
    }

    std::string post(const std::string& path, const httplib::Params& params)
    {
        auto reply = client->Post("/" + path, params);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    std::string get(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/" + pathAndQuery);
        EXPECT_TRUE(reply);
        return reply && reply->status == 200 ? reply->body : "status " + std::to_string(reply ? reply->status : 0);
    }

    // Signs in by phone; the user id the operator answers.
    std::string signIn(const std::string& phone)
    {
        auto body = post("kvtapp/rest/crmServiceInfo/registerOwnerByOpenid", { { "openid", phone }, { "type", "2" } });
        std::smatch id;
        EXPECT_TRUE(std::regex_search(body, id, std::regex("<userId>([0-9]+)</userId>"))) << body;
        return id.size() > 1 ? id[1].str() : std::string();
    }

    void upload(const std::string& fileId)
    {
        httplib::Headers headers { { "fileid", fileId } };
        auto reply = client->Post("/filemanager/FileUploadAndDownloadServlet", headers, "\xFF\xD8 photo \xFF\xD9", "text/html");
        ASSERT_TRUE(reply && reply->status == 200);
    }

    std::filesystem::path demo { std::filesystem::path(__FILE__).parent_path() / "../../server/demo" };
    operatorstub::OperatorServices services { demo };
};

TEST_F(ResidentRegisterTest, AResidentRegisteredBySignInIsServedEverywhere)
{
    auto userId = signIn("13912345678");
    ASSERT_FALSE(userId.empty());
    EXPECT_NE(userId, "1001");
    EXPECT_EQ(signIn("13912345678"), userId) << "signs in as the same resident again";
    upload("avatar-1");
    upload("repair-1");

    struct Case {
        const char* name;
        std::function<std::string()> ask;
        const char* accepted; // what the reply holds when the resident is served
    };
    const Case cases[] = {
        { "the profile's edit",
            [&] {
                return post("kvtapp/rest/crmServiceInfo/editOwnerInfo",
                    { { "userId", userId }, { "userName", "韩梅梅" }, { "sex", "2" }, { "property", "业主" },
                        { "ownerPhone", "13912345678" } });
            },
            "<string>1</string>" },
        { "the profile as edited", [&] { return get("kvtapp/rest/projectSettingInfo/getOwnerList?infoId=" + userId); },
            "<ownerName>韩梅梅</ownerName>" },
        { "the avatar",
            [&] {
                return post("kvtapp/rest/crmServiceInfo/uploadOwnerFiles",
                    { { "fileId", "avatar-1" }, { "ownerId", userId }, { "fileType", "1" }, { "fileSize", "2" },
                        { "fileName", "avatar-1.jpg" }, { "filePath", "avatar-1.jpg" } });
            },
            "<result>1</result>" },
        { "a suggestion",
            [&] {
                return post("kvtapp/rest/goodsfeedInfo/feedInfo",
                    { { "user_id", userId }, { "projectId", "7" }, { "orderId", "S-NEW-1" },
                        { "content", "希望延长快递柜开放时间" }, { "suggestType", "0" } });
            },
            "<result>1</result>" },
        { "a repair with a photo",
            [&] {
                EXPECT_NE(post("kvtapp/rest/crmServiceInfo/uploadCrmFiles", { { "fileId", "repair-1" }, { "orderId", "R-NEW-1" } })
                              .find("<string>1</string>"),
                    std::string::npos);
                return post("kvtapp/rest/crmFeedBackInfo/uploadFeedBackOrder",
                    { { "orderId", "R-NEW-1" }, { "userId", userId }, { "serviceId", "101" }, { "remarks", "漏水" },
                        { "address", "1栋" }, { "linkTel", "13912345678" }, { "linkName", "韩梅梅" },
                        { "buildingId", "1" }, { "projectId", "7" }, { "anonymous", "1" } });
            },
            "<string>1</string>" },
        { "a flea-market listing",
            [&] {
                return post("kvtapp/rest/secondhandTradingInfo/uploadTrading",
                    { { "title", "台灯" }, { "price", "20" }, { "degree", "九成新" }, { "phone", "13912345678" },
                        { "person", "韩梅梅" }, { "personId", userId }, { "description", "好用" }, { "picture", "" },
                        { "pictures", "" }, { "gcId", "501" }, { "projectId", "7" } });
            },
            "<string>1</string>" },
        { "a seller's review, under the resident's name",
            [&] {
                post("kvtapp/rest/crmManageSellerInfo/uploadSellerReview",
                    { { "userId", userId }, { "sellerId", "S01" }, { "desc", "不错" }, { "score", "5" },
                        { "perConsumption", "30" } });
                return get("kvtapp/rest/crmManageSellerInfo/getSellerReviews?sellerId=S01&pageNum=1&perSize=1");
            },
            "韩梅梅" },
        { "the favourites", [&] { return get("kvtapp/rest/goodsModuleInfo/getFavoritesByType?userId=" + userId + "&type=7"); },
            "<list>" },
        { "the first sign-in coupon",
            [&] {
                return post("appmarketactive/appcashcoupon/validateOwner.do",
                    { { "appType", "40" }, { "version", "1.0" }, { "ownerId", userId } });
            },
            "\"code\":\"0\"" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.name);
        auto reply = each.ask();
        EXPECT_NE(reply.find(each.accepted), std::string::npos) << reply;
    }

    // A user id nobody signed in with is still refused.
    EXPECT_NE(post("kvtapp/rest/crmServiceInfo/editOwnerInfo", { { "userId", "999999" }, { "userName", "x" } })
                  .find("<string>0</string>"),
        std::string::npos);
    EXPECT_EQ(get("kvtapp/rest/goodsModuleInfo/getFavoritesByType?userId=999999&type=7"), "status 403");
}

}
