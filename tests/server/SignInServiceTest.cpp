#include "server/OperatorServices.h"
#include "server/SignInService.h"
#include "server/SmsGatewayService.h"
#include "tests/server/OperatorTest.h"

#include <string>
#include <vector>

using operatorstub::SignInService;
using operatorstub::SmsGatewayService;

namespace {

// Two residents: the demo resident, first, and one more with a phone of its own.
class SignInServiceTest : public OperatorTest {
protected:
    void SetUp() override
    {
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><root>"
            "<list><result>0</result><userId>1001</userId><userName>李雷</userName>"
            "<userAccount>13800138000</userAccount><ownerPhone>13800138000</ownerPhone></list>"
            "<list><result>0</result><userId>1100</userId><userName>体验用户</userName>"
            "<userAccount>15802469357</userAccount><ownerPhone>15802469357</ownerPhone></list></root>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        services->install(server);
        OperatorTest::SetUp();
    }

    std::string post(const std::string& path, const std::string& form)
    {
        auto reply = client->Post("/" + path, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        return reply ? reply->body : "";
    }

    std::string signIn(const std::string& form) { return post(SignInService::kPath, form); }

    static bool says(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

    SmsGatewayService& gateway() { return services->module<SmsGatewayService>(); }

    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(SignInServiceTest, EachPhoneSignsInAsItsOwnResident)
{
    struct Case {
        const char* form;
        const char* userId; // empty: no record
        const char* userName;
    };
    const Case cases[] = {
        { "openid=13800138000&type=2&projectId=7", "1001", "李雷" },
        { "openid=15802469357&type=2&projectId=7", "1100", "体验用户" },
        { "openid=15802469357&type=2", "1100", "体验用户" },
        { "openid=demo-unionid&type=1&projectId=7", "1001", "李雷" },
        { "openid=&type=2", "", "" },
        { "type=2", "", "" },
        { "openid=13800138000&type=3", "", "" },
        { "openid=13800138000", "", "" },
        { "openid=1380013800&type=2", "", "" },
        { "openid=23800138000&type=2", "", "" },
        { "openid=1380013800a&type=2", "", "" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.form);
        auto reply = signIn(each.form);
        if (*each.userId == '\0') {
            EXPECT_FALSE(says(reply, "<list>"));
            continue;
        }
        EXPECT_TRUE(says(reply, std::string("<userId>") + each.userId + "</userId>"));
        EXPECT_TRUE(says(reply, std::string("<userName>") + each.userName + "</userName>"));
        EXPECT_TRUE(says(reply, "<result>0</result>")) << "a known resident signs in without a message";
        EXPECT_EQ(reply.find("<list>"), reply.rfind("<list>")) << "one record";
    }
}

TEST_F(SignInServiceTest, ANewNumberRegistersOnceAndThenSignsInAsThatResident)
{
    auto first = signIn("openid=13911112222&type=2&projectId=7");
    EXPECT_TRUE(says(first, "<result>1</result>")) << "registered now";
    EXPECT_TRUE(says(first, "<userId>1101</userId>"));
    EXPECT_TRUE(says(first, "<userAccount>13911112222</userAccount>"));
    EXPECT_TRUE(says(first, "<ownerPhone>13911112222</ownerPhone>"));

    auto again = signIn("openid=13911112222&type=2");
    EXPECT_TRUE(says(again, "<result>0</result>"));
    EXPECT_TRUE(says(again, "<userId>1101</userId>"));
    EXPECT_TRUE(says(signIn("openid=13933334444&type=2"), "<userId>1102</userId>")) << "a resident of its own";
    EXPECT_TRUE(says(signIn("openid=13800138000&type=2"), "<userId>1001</userId>"));
    ASSERT_TRUE(services->module<SignInService>().resident("13911112222"));
    EXPECT_FALSE(services->module<SignInService>().resident(""));
}

// The account's sign-in answers the record of the account that signs in, as the phone's does, with the app's
// "result" "1" for a sign-in accepted; the app sends it as a GET.
TEST_F(SignInServiceTest, EachAccountSignsInAsItsOwnResident)
{
    ASSERT_TRUE(says(signIn("openid=13911112222&type=2"), "<userId>1101</userId>")) << "registered by phone";
    struct Case {
        const char* query;
        const char* userId; // empty: refused
        const char* account;
    };
    const Case cases[] = {
        { "userAccount=13800138000&passWord=secret&projectId=7", "1001", "13800138000" },
        { "userAccount=15802469357&passWord=other", "1100", "15802469357" },
        { "userAccount=13911112222&passWord=mine&projectId=7", "1101", "13911112222" },
        { "userAccount=13700000000&passWord=secret", "", "" },
        { "userAccount=&passWord=secret", "", "" },
        { "passWord=secret", "", "" },
        { "userAccount=13800138000&passWord=", "", "" },
        { "userAccount=13800138000", "", "" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.query);
        auto reply = client->Get("/" + std::string(SignInService::kLoginPath) + "?" + each.query);
        ASSERT_TRUE(reply && reply->status == 200);
        auto& body = reply->body;
        EXPECT_EQ(body.find("<list>"), body.rfind("<list>")) << "one element";
        if (*each.userId == '\0') {
            EXPECT_TRUE(says(body, "<list>\n    <result>0</result>\n  </list>")) << body;
            continue;
        }
        EXPECT_TRUE(says(body, "<result>1</result>")) << body;
        EXPECT_TRUE(says(body, std::string("<userId>") + each.userId + "</userId>")) << body;
        EXPECT_TRUE(says(body, std::string("<userAccount>") + each.account + "</userAccount>")) << body;
    }
}

TEST_F(SignInServiceTest, TheGatewayTakesAMessageForOneMobileAndHandsItToTheOutbox)
{
    std::vector<SmsGatewayService::Message> outbox;
    gateway().setOutbox([&outbox](const SmsGatewayService::Message& message) { outbox.push_back(message); });
    struct Case {
        const char* path;
        const char* form;
        const char* reply;
        bool taken;
    };
    const std::string sms = SmsGatewayService::kGatewayPath;
    const std::string sms2 = SmsGatewayService::kSecondGatewayPath;
    const std::string code = SmsGatewayService::kSignInCodePath;
    const Case cases[] = {
        { code.c_str(), "mobiles=13800138000&content=482913&type=1", "<string>1</string>", true },
        { code.c_str(), "mobiles=13800138000&content=482913&type=2", "<string>0</string>", false },
        { code.c_str(), "mobiles=13800138000&content=&type=1", "<string>0</string>", false },
        { code.c_str(), "mobiles=1380013800&content=482913&type=1", "<string>0</string>", false },
        { code.c_str(), "content=482913&type=1", "<string>0</string>", false },
        { sms.c_str(), "username=&userpwd=&mobiles=15802469357&mobilecount=1&content=42517",
            "<errorcode>1</errorcode>", true },
        { sms2.c_str(), "username=abcde&userpwd=123456&mobiles=15802469357&mobilecount=1&content=3912",
            "<errorcode>1</errorcode>", true },
        { sms.c_str(), "mobiles=13800138000,15802469357&mobilecount=2&content=1", "<errorcode>-2</errorcode>", false },
        { sms.c_str(), "mobiles=13800138000&mobilecount=1&content=", "<errorcode>-3</errorcode>", false },
    };
    size_t taken = 0;
    for (auto& each : cases) {
        SCOPED_TRACE(std::string(each.path) + "?" + each.form);
        EXPECT_TRUE(says(post(each.path, each.form), each.reply));
        taken += each.taken ? 1 : 0;
        EXPECT_EQ(gateway().sent().size(), taken);
    }
    ASSERT_EQ(outbox.size(), 3u);
    EXPECT_EQ(outbox[0].mobile, "13800138000");
    EXPECT_EQ(outbox[0].text, "482913");
    EXPECT_EQ(outbox[2].text, "3912");
    EXPECT_EQ(SmsGatewayService::logLine(outbox[0]), "brellisk-operator: SMS to 13800138000: 482913");
    EXPECT_EQ(SmsGatewayService::logLine({ "13800138000", "1\n2\x7f" }), "brellisk-operator: SMS to 13800138000: 1?2?")
        << "a message writes one line";
}

// A long demo sends many codes: the gateway keeps the newest, and every one still reaches the outbox.
TEST_F(SignInServiceTest, TheGatewayKeepsOnlyTheNewestMessages)
{
    size_t handedOut = 0;
    gateway().setOutbox([&handedOut](const SmsGatewayService::Message&) { ++handedOut; });
    const size_t count = SmsGatewayService::kKeptMessages + 5;
    for (size_t i = 0; i < count; ++i) {
        auto form = "mobiles=13800138000&mobilecount=1&content=code" + std::to_string(i);
        ASSERT_TRUE(says(post(SmsGatewayService::kGatewayPath, form), "<errorcode>1</errorcode>"));
    }
    EXPECT_EQ(handedOut, count);
    auto kept = gateway().sent();
    ASSERT_EQ(kept.size(), SmsGatewayService::kKeptMessages);
    EXPECT_EQ(kept.front().text, "code5") << "the oldest went first";
    EXPECT_EQ(kept.back().text, "code" + std::to_string(count - 1));
}

}

namespace {

// The two residents with their profiles and the region list the profile edit names.
class SignInProfileTest : public SignInServiceTest {
protected:
    void SetUp() override
    {
        writeFile(dataDir / "seed/owners.xml",
            "<owners><ownerInfo><userId>1001</userId><ownerName>李雷</ownerName><sex>1</sex>"
            "<ownerPhone>13800138000</ownerPhone><customPropert>阳光物业</customPropert></ownerInfo>"
            "<ownerInfo><userId>1100</userId><ownerName>体验用户</ownerName><sex>2</sex>"
            "<ownerPhone>15802469357</ownerPhone></ownerInfo></owners>");
        writeFile(dataDir / "seed/regions.xml",
            "<regions><province><cityId>440000</cityId><cityName>广东省</cityName>"
            "<city><cityId>440300</cityId><cityName>深圳市</cityName></city></province></regions>");
        SignInServiceTest::SetUp();
    }
};

TEST_F(SignInProfileTest, EverySignInAnswersTheResidentsCurrentProfile)
{
    auto edit = client->Post("/kvtapp/rest/crmServiceInfo/editOwnerInfo",
        httplib::Params { { "userId", "1001" }, { "userName", "李雷雷😀" }, { "sex", "0" }, { "property", "阳光物业" },
            { "ownerPhone", "13900139000" }, { "provinceId", "440000" }, { "cityId", "440300" } });
    ASSERT_TRUE(edit && says(edit->body, "<string>1</string>"));
    auto upload = client->Post("/filemanager/FileUploadAndDownloadServlet", httplib::Headers { { "fileid", "av1" } },
        "\xFF\xD8 face \xFF\xD9", "text/html");
    ASSERT_TRUE(upload && upload->status == 200);
    auto avatar = client->Post("/kvtapp/rest/crmServiceInfo/uploadOwnerFiles",
        httplib::Params { { "fileId", "av1" }, { "ownerId", "1001" }, { "fileType", "1" }, { "fileSize", "1" },
            { "fileName", "av1.jpg" }, { "filePath", "av1.jpg" } });
    ASSERT_TRUE(avatar && says(avatar->body, "<result>1</result>"));

    struct Case {
        const char* road;
        std::string body;
    };
    auto login = client->Get("/" + std::string(SignInService::kLoginPath) + "?userAccount=13800138000&passWord=x");
    ASSERT_TRUE(login);
    const Case cases[] = {
        { "phone", signIn("openid=13800138000&type=2") },
        { "WeChat", signIn("openid=demo-unionid&type=1") },
        { "account", login->body },
    };
    for (auto& [road, body] : cases) {
        SCOPED_TRACE(road);
        for (auto* field : { "<userId>1001</userId>", "<userName>李雷雷😀</userName>", "<sex>0</sex>",
                 "<ownerPhone>13900139000</ownerPhone>", "<filePath>av1.jpg</filePath>", "<area>广东省 深圳市</area>" })
            EXPECT_TRUE(says(body, field)) << field << "\n" << body;
    }
    auto other = signIn("openid=15802469357&type=2");
    EXPECT_TRUE(says(other, "<userName>体验用户</userName>")) << "another resident's record is theirs";
    EXPECT_FALSE(says(other, "av1.jpg"));
}

}
