/*
 * Drives the operator's modules over HTTP against the demo data, in two fixtures.
 * ResidentRegisterTest installs every module on the inherited server, then signs in a phone the
 * demo data does not hold, which registers a resident. It checks each module's route against that
 * resident and against an id nobody signed in with. StoredRun builds a server of its own over a
 * store file and restores the store into it once started. The store test makes two runs over one
 * file, reads the file between them, and checks that the second run keeps the first run's
 * passwords and WeChat binding.
 */
#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/SignInService.h"
#include "tests/server/OperatorTest.h"

#include <fstream>
#include <iterator>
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

    // A missing reply records a failure and answers an empty body, so a caller that searches the
    // body for its accepted text fails there without reading a reply that never came.
    std::string post(const std::string& path, const httplib::Params& params)
    {
        auto reply = client->Post("/" + path, params);
        EXPECT_TRUE(reply);
        return reply ? reply->body : std::string();
    }

    // Answers the body only on status 200; otherwise it answers "status N", with N as 0 when no
    // reply came, so a refusal can be compared as text, e.g. "status 403".
    std::string get(const std::string& pathAndQuery)
    {
        auto reply = client->Get("/" + pathAndQuery);
        EXPECT_TRUE(reply);
        return reply && reply->status == 200 ? reply->body : "status " + std::to_string(reply ? reply->status : 0);
    }

    // Signs in by phone; the user id the operator answers.
    std::string signIn(const std::string& phone)
    {
        // Type "2" is the phone sign-in, with the phone number itself sent as the openid.
        auto body = post("kvtapp/rest/crmServiceInfo/registerOwnerByOpenid", { { "openid", phone }, { "type", "2" } });
        std::smatch id;
        // The id is the digits of the first userId element; when there is none the failure shows
        // the whole body and an empty id is answered, which the caller's ASSERT_FALSE stops on.
        EXPECT_TRUE(std::regex_search(body, id, std::regex("<userId>([0-9]+)</userId>"))) << body;
        return id.size() > 1 ? id[1].str() : std::string();
    }

    void upload(const std::string& fileId)
    {
        // The file id goes in a header rather than in the form; the body is a short fixed payload.
        httplib::Headers headers { { "fileid", fileId } };
        auto reply = client->Post(
            "/filemanager/FileUploadAndDownloadServlet", headers, "\xFF\xD8 photo \xFF\xD9", "text/html");
        // An ASSERT in a helper returns only from the helper, so a failed upload is recorded but
        // the test goes on.
        ASSERT_TRUE(reply && reply->status == 200);
    }

    // Found from this source file's own path, so the demo data is read wherever the test binary
    // runs.
    std::filesystem::path demo { std::filesystem::path(__FILE__).parent_path() / "../../server/demo" };
    // Declared after demo so that demo is built first, as members are initialised in declaration
    // order.
    operatorstub::OperatorServices services { demo };
};

TEST_F(ResidentRegisterTest, AResidentRegisteredBySignInIsServedEverywhere)
{
    // A phone the demo does not hold must get a fresh id, not 1001, which the store test below
    // shows is the demo's seeded resident.
    auto userId = signIn("13912345678");
    ASSERT_FALSE(userId.empty());
    EXPECT_NE(userId, "1001");
    // Signing in again with the same phone answers the same id instead of registering a second
    // resident.
    EXPECT_EQ(signIn("13912345678"), userId) << "signs in as the same resident again";
    // Uploaded first so the avatar and repair cases below name file ids the server already holds.
    upload("avatar-1");
    upload("repair-1");

    struct Case {
        const char* name;
        std::function<std::string()> ask;
        const char* accepted; // what the reply holds when the resident is served
    };
    // Cases run in order and one depends on another: the profile read back looks for the name
    // written by the edit just before it.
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
                // The photo is attached to order R-NEW-1 before that order is posted; its reply is
                // checked here because the case's accepted text covers only the order's reply.
                EXPECT_NE(post("kvtapp/rest/crmServiceInfo/uploadCrmFiles",
                              { { "fileId", "repair-1" }, { "orderId", "R-NEW-1" } })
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
                // The review's own reply is not checked; the case holds only if the single review
                // listed for S01 on page 1 carries the resident's name.
                post("kvtapp/rest/crmManageSellerInfo/uploadSellerReview",
                    { { "userId", userId }, { "sellerId", "S01" }, { "desc", "不错" }, { "score", "5" },
                        { "perConsumption", "30" } });
                return get("kvtapp/rest/crmManageSellerInfo/getSellerReviews?sellerId=S01&pageNum=1&perSize=1");
            },
            "韩梅梅" },
        { "the favourites",
            [&] { return get("kvtapp/rest/goodsModuleInfo/getFavoritesByType?userId=" + userId + "&type=7"); },
            "<list>" },
        { "the first sign-in coupon",
            [&] {
                return post("appmarketactive/appcashcoupon/validateOwner.do",
                    { { "appType", "40" }, { "version", "1.0" }, { "ownerId", userId } });
            },
            "\"code\":\"0\"" },
    };
    for (auto& each : cases) {
        // Names the failing case in the report; EXPECT rather than ASSERT lets every case run
        // after one fails.
        SCOPED_TRACE(each.name);
        auto reply = each.ask();
        EXPECT_NE(reply.find(each.accepted), std::string::npos) << reply;
    }

    // A user id nobody signed in with is still refused.
    EXPECT_NE(post("kvtapp/rest/crmServiceInfo/editOwnerInfo", { { "userId", "999999" }, { "userName", "x" } })
                  .find("<string>0</string>"),
        std::string::npos);
    // The refusal shows as "status 403" through get's answer for any status other than 200.
    EXPECT_EQ(get("kvtapp/rest/goodsModuleInfo/getFavoritesByType?userId=999999&type=7"), "status 403");
}

}

namespace {

namespace fs = std::filesystem;

// One run of the demo operator keeping its store in a file, as brellisk-operator --store does.
struct StoredRun {
    // Installs the modules before starting, and opens and restores the store only after the server
    // has started; a store that fails to open leaves the run without one, which the test's ASSERT
    // stops on.
    StoredRun(const fs::path& storeFile, const fs::path& uploads)
    {
        server.setDataDirectory(demo);
        server.setUploadDirectory(uploads);
        // The demo's own passwords keep their rounds; those set here take few.
        services.module<operatorstub::SignInService>().setHashIterations(1000);
        services.install(server);
        started = server.start();
        store = operatorstub::OperatorStore::open(storeFile);
        if (store)
            server.restoreFrom(*store);
        // The client targets the port the started server reports and sends paths without
        // url-encoding them.
        client = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        client->set_url_encode(false);
    }
    // The server stops in the destructor body, before the client and store are destroyed as
    // members.
    ~StoredRun() { server.stop(); }

    std::string post(const std::string& path, const httplib::Params& params)
    {
        auto reply = client->Post("/kvtapp/rest/crmServiceInfo/" + path, params);
        return reply ? reply->body : std::string();
    }

    // The user id an account's sign-in answers, empty when refused.
    std::string login(const std::string& account, const std::string& password)
    {
        httplib::Params query { { "userAccount", account }, { "passWord", password } };
        // Sign-in is a GET with the account and password in the query.
        auto reply = client->Get("/kvtapp/rest/crmServiceInfo/login", query, httplib::Headers {});
        std::smatch id;
        if (!reply || !std::regex_search(reply->body, id, std::regex("<userId>([0-9]+)</userId>")))
            return "";
        return id[1].str();
    }

    std::string weChat(const std::string& unionId)
    {
        // Type "1" is the WeChat sign-in, keyed by the union id sent as the openid.
        return post("registerOwnerByOpenid", { { "openid", unionId }, { "type", "1" } });
    }

    fs::path demo { fs::path(__FILE__).parent_path() / "../../server/demo" };
    operatorstub::OperatorServices services { demo };
    operatorstub::StandInServer server;
    std::unique_ptr<operatorstub::OperatorStore> store;
    std::unique_ptr<httplib::Client> client;
    bool started { false };
};

// Passwords and WeChat accounts are the register's as its residents are: a restart keeps them, and the store
// keeps no password in the clear.
TEST(ResidentRegisterStore, PasswordsAndWeChatAccountsStayAfterARestart)
{
    // Both runs share this home, so the second run opens the store file and uploads the first one
    // left.
    testsupport::TestHome home;
    auto storeFile = home.path() / "operator.db";
    auto uploads = home.path() / "uploads";
    // In order: the registered account's first password, the password that resets it, and the new
    // password of the demo resident 1001.
    const std::vector<std::string> passwords { "first-Secret-1", "reset-Secret-2", "lilei-Secret-3" };
    std::string weChatResident;
    {
        // Scoped so the first run ends, its server stopped, before the store file is read.
        StoredRun first(storeFile, uploads);
        ASSERT_TRUE(first.started && first.store);
        // Before any change the demo account signs in as 1001 with its demo password.
        EXPECT_EQ(first.login("13800138000", "lilei2026"), "1001") << "the demo password";
        ASSERT_NE(first.post("register", { { "userAccount", "13955556666" }, { "passWord", passwords[0] } })
                      .find("<string>1</string>"),
            std::string::npos);
        ASSERT_NE(first.post("resetPassWord", { { "userAccount", "13955556666" }, { "newPassWord", passwords[1] } })
                      .find("<string>1</string>"),
            std::string::npos);
        ASSERT_NE(first
                      .post("editPassWord",
                          { { "userAccount", "13800138000" }, { "oldPassWord", "lilei2026" },
                              { "newPassWord", passwords[2] } })
                      .find("<string>1</string>"),
            std::string::npos);
        // The WeChat sign-in registers a new resident, whose id is then bound to a phone.
        auto signedIn = first.weChat("union-restart");
        std::smatch id;
        ASSERT_TRUE(std::regex_search(signedIn, id, std::regex("<userId>([0-9]+)</userId>"))) << signedIn;
        weChatResident = id[1].str();
        ASSERT_NE(first.post("bindingPhoneAndWeixin", { { "telNum", "13977778888" }, { "userId", weChatResident } })
                      .find("<string>1</string>"),
            std::string::npos);
    }
    // The whole store is read as bytes; none of the three passwords, nor the demo password they
    // replaced, may appear in it as plain text.
    std::ifstream file(storeFile, std::ios::binary);
    std::string stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(stored.empty());
    for (auto& password : passwords)
        EXPECT_EQ(stored.find(password), std::string::npos) << password << " is in the store";
    EXPECT_EQ(stored.find("lilei2026"), std::string::npos);

    StoredRun second(storeFile, uploads);
    ASSERT_TRUE(second.started && second.store);
    // Two sign-ins with the reset password must answer one id; the next check shows that id is not
    // empty.
    EXPECT_EQ(second.login("13955556666", passwords[1]), second.login("13955556666", passwords[1]));
    EXPECT_FALSE(second.login("13955556666", passwords[1]).empty()) << "the reset password";
    // After the reset the first password is refused, as the demo resident's old one is a few
    // checks on.
    EXPECT_EQ(second.login("13955556666", passwords[0]), "");
    EXPECT_EQ(second.login("13800138000", passwords[2]), "1001") << "the changed password";
    EXPECT_EQ(second.login("13800138000", "lilei2026"), "");
    // Signing in again with the same union id answers the same resident, with result 0 rather than
    // a fresh registration, and carries the phone bound in the first run.
    auto again = second.weChat("union-restart");
    EXPECT_NE(again.find("<userId>" + weChatResident + "</userId>"), std::string::npos) << again;
    EXPECT_NE(again.find("<result>0</result>"), std::string::npos) << "signs in, not registered again\n" << again;
    EXPECT_NE(again.find("<ownerCall>13977778888</ownerCall>"), std::string::npos) << again;
    // The demo data's own union id still signs in as 1001 after the restore.
    EXPECT_NE(second.weChat("demo-unionid").find("<userId>1001</userId>"), std::string::npos);
}

}
