/*
 * These are end-to-end tests of the operator stub's sign-in service, its password hashing, its SMS
 * gateway and the profiles its sign-ins answer. The fixture writes seed XML into dataDir, builds
 * OperatorServices from that directory, installs it on the server and only then runs the base
 * SetUp. The tests then talk over HTTP through small helpers that post forms, read account
 * sign-ins and cut out single answers. Raw-socket helpers send from a chosen loopback address, so
 * the per-address hash gate can tell two callers apart. Several tests run steps in order, and each
 * step relies on the state the earlier ones left.
 */
#include "server/SignInService.h"
#include "server/OperatorServices.h"
#include "server/PasswordHash.h"
#include "server/SmsGatewayService.h"
#include "tests/server/OperatorTest.h"
#include "tests/support/ReleasedThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using operatorstub::SignInService;
using operatorstub::SmsGatewayService;

namespace {

// Two residents: the demo resident, first, and one more with a phone of its own; each has a password, and the
// first a WeChat account.
class SignInServiceTest : public OperatorTest {
protected:
    // Seeds are written before the services are built, so they are present when OperatorServices
    // reads dataDir. The third sign-in entry binds a WeChat account to user id 4242, which has no
    // password and no record in the canned registration answer.
    void SetUp() override
    {
        // Few rounds keep the tests quick; the hash says how many it was made with.
        writeFile(dataDir / "seed/sign-in.xml",
            "<signIn><resident><userId>1001</userId><passwordHash>"
                + operatorstub::PasswordHash::make("lilei-pass", 1000).value_or("")
                + "</passwordHash><wechat>union-lilei</wechat></resident>"
                  "<resident><userId>1100</userId><passwordHash>"
                + operatorstub::PasswordHash::make("tiyan-pass", 1000).value_or("")
                + "</passwordHash></resident>"
                  "<resident><userId>4242</userId><wechat>union-nobody</wechat></resident></signIn>");
        // The canned register-by-openid answer holds one record for each seeded phone; the phone
        // sign-ins in the tests below answer these records' ids and names.
        writeFile(dataDir / "kvtapp/rest/crmServiceInfo/registerOwnerByOpenid.xml",
            "<?xml version=\"1.0\"?><root>"
            "<list><result>0</result><userId>1001</userId><userName>李雷</userName>"
            "<userAccount>13800138000</userAccount><ownerPhone>13800138000</ownerPhone></list>"
            "<list><result>0</result><userId>1100</userId><userName>体验用户</userName>"
            "<userAccount>15802469357</userAccount><ownerPhone>15802469357</ownerPhone></list></root>");
        services = std::make_unique<operatorstub::OperatorServices>(dataDir);
        // Hashes made with fewer rounds than the service's own setting would not match the
        // service's, so this is set to the same 1000 used for the seeds.
        services->module<SignInService>().setHashIterations(1000);
        services->install(server);
        // The base SetUp runs last, once the services are installed on the server.
        OperatorTest::SetUp();
    }

    std::string post(const std::string& path, const std::string& form)
    {
        // The form is sent as the body, already URL-encoded by the caller.
        auto reply = client->Post("/" + path, form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(reply && reply->status == 200);
        // With no reply the EXPECT has already failed, and an empty body makes every later "says"
        // check fail as well.
        return reply ? reply->body : "";
    }

    // The phone and WeChat sign-in: the form names the account in openid and its kind in type.
    std::string signIn(const std::string& form) { return post(SignInService::kPath, form); }

    // The user id the account's sign-in answers; empty when it was refused.
    std::string login(const std::string& query)
    {
        // The account sign-in is a GET, so the credentials travel in the query string.
        auto reply = client->Get("/" + std::string(SignInService::kLoginPath) + "?" + query);
        EXPECT_TRUE(reply && reply->status == 200);
        if (!reply)
            return "";
        auto& body = reply->body;
        // find and rfind agree only when "<list>" occurs at most once, because both return npos
        // when it is absent.
        EXPECT_EQ(body.find("<list>"), body.rfind("<list>")) << "one element";
        // A reply with no user id counts as a refusal, and it must be exactly an empty list with
        // result 0.
        auto at = body.find("<userId>");
        if (at == std::string::npos) {
            EXPECT_TRUE(says(body, "<list>\n    <result>0</result>\n  </list>")) << body;
            return "";
        }
        EXPECT_TRUE(says(body, "<result>1</result>")) << body;
        // Skips the 8 characters of "<userId>" and cuts at the next '<'; for example
        // "<userId>1001</userId>" gives "1001".
        at += 8;
        return body.substr(at, body.find('<', at) - at);
    }

    // The text a password change or a phone's binding answers.
    std::string change(const char* path, const std::string& form)
    {
        auto body = post(path, form);
        auto at = body.find("<string>");
        // The 8 is the length of "<string>". When there is no such element the whole body comes
        // back, so a step expecting "1" fails and shows what was answered instead.
        return at == std::string::npos ? body : body.substr(at + 8, body.find('<', at + 8) - at - 8);
    }

    static bool says(const std::string& body, const std::string& text) { return body.find(text) != std::string::npos; }

    SmsGatewayService& gateway() { return services->module<SmsGatewayService>(); }

    // A request sent whole from another loopback address than the client's, and what came back until the server
    // closed the connection.
    std::string rawExchange(const char* from, const std::string& request)
    {
        // A socket of the test's own is needed because the httplib client gives no way to choose
        // the source address.
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in source {};
        source.sin_family = AF_INET;
        // Binding to the given address (with port 0, so the system picks one) makes the server see
        // that address as the peer.
        inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(server.port()));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A 10-second receive timeout makes recv fail rather than block if the server never
        // closes. The loop then ends with what arrived so far.
        timeval bound { 10, 0 };
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        std::string received;
        // If bind, connect or send fails, nothing is received and the empty string comes back,
        // which fails the caller's status check.
        if (::bind(socket, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0
            && ::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0
            && ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
            char buffer[4096];
            // Reads until the server closes (recv returns 0) or an error or the timeout ends the
            // exchange.
            for (ssize_t count; (count = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
                received.append(buffer, static_cast<size_t>(count));
        }
        ::close(socket);
        return received;
    }
    std::string rawGet(const char* from, const std::string& requestLine)
    {
        // "Connection: close" asks the server to close after its answer; that close is what ends
        // the read loop in rawExchange.
        return rawExchange(from, requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    }
    std::string rawPost(const char* from, const std::string& path, const std::string& form)
    {
        // Content-Length counts the form's bytes, which are the bytes that follow the blank line.
        return rawExchange(from,
            "POST /" + path
                + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                + std::to_string(form.size()) + "\r\n\r\n" + form);
    }

    // Built in SetUp. Tests reach each module through it, for example module<SignInService>().
    std::unique_ptr<operatorstub::OperatorServices> services;
};

TEST_F(SignInServiceTest, EachPhoneSignsInAsItsOwnResident)
{
    struct Case {
        const char* form;
        const char* userId; // empty: no record
        const char* userName;
    };
    // type 2 names a phone and type 1 a WeChat account, and projectId is optional. The refused
    // cases are an empty or missing openid, type 3, a missing type, ten digits, a number starting
    // with 2 and a number containing a letter.
    const Case cases[] = {
        { "openid=13800138000&type=2&projectId=7", "1001", "李雷" },
        { "openid=15802469357&type=2&projectId=7", "1100", "体验用户" },
        { "openid=15802469357&type=2", "1100", "体验用户" },
        { "openid=union-lilei&type=1&projectId=7", "1001", "李雷" },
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
        // An empty expected user id marks a refusal, which must answer no record at all.
        if (*each.userId == '\0') {
            EXPECT_FALSE(says(reply, "<list>"));
            continue;
        }
        EXPECT_TRUE(says(reply, std::string("<userId>") + each.userId + "</userId>"));
        EXPECT_TRUE(says(reply, std::string("<userName>") + each.userName + "</userName>"));
        // Residents already known answer result 0. Registration answers 1, as the next test shows.
        EXPECT_TRUE(says(reply, "<result>0</result>")) << "a known resident signs in without a message";
        EXPECT_EQ(reply.find("<list>"), reply.rfind("<list>")) << "one record";
    }
}

TEST_F(SignInServiceTest, ANewNumberRegistersOnceAndThenSignsInAsThatResident)
{
    // The first unknown number registers a new resident, 1101, whose account and phone are that
    // number.
    auto first = signIn("openid=13911112222&type=2&projectId=7");
    EXPECT_TRUE(says(first, "<result>1</result>")) << "registered now";
    EXPECT_TRUE(says(first, "<userId>1101</userId>"));
    EXPECT_TRUE(says(first, "<userAccount>13911112222</userAccount>"));
    EXPECT_TRUE(says(first, "<ownerPhone>13911112222</ownerPhone>"));

    // Signing in again finds that resident, now with result 0, and without projectId.
    auto again = signIn("openid=13911112222&type=2");
    EXPECT_TRUE(says(again, "<result>0</result>"));
    EXPECT_TRUE(says(again, "<userId>1101</userId>"));
    // A second new number gets the next id, 1102, rather than sharing 1101.
    EXPECT_TRUE(says(signIn("openid=13933334444&type=2"), "<userId>1102</userId>")) << "a resident of its own";
    EXPECT_TRUE(says(signIn("openid=13800138000&type=2"), "<userId>1001</userId>"));
    ASSERT_TRUE(services->module<SignInService>().resident("13911112222"));
    // resident() finds residents by phone; an empty phone finds nobody.
    EXPECT_FALSE(services->module<SignInService>().resident(""));
}

// The account's sign-in answers the record of the account that signs in, as the phone's does, with the app's
// "result" "1" for a sign-in accepted; the app sends it as a GET. Only the resident's own password signs in.
TEST_F(SignInServiceTest, EachAccountSignsInWithItsOwnPasswordAlone)
{
    // 13911112222 is registered here by phone, so it has no password and every account sign-in for
    // it below is refused.
    ASSERT_TRUE(says(signIn("openid=13911112222&type=2"), "<userId>1101</userId>")) << "registered by phone";
    struct Case {
        const char* query;
        const char* userId; // empty: refused
    };
    // Only the exact password signs in. Another resident's password, a change of case, a trailing
    // space (%20 decoded), a shorter prefix, an unknown or empty account, and a missing or empty
    // field are all refused.
    const Case cases[] = {
        { "userAccount=13800138000&passWord=lilei-pass&projectId=7", "1001" },
        { "userAccount=15802469357&passWord=tiyan-pass", "1100" },
        { "userAccount=13800138000&passWord=x", "" },
        { "userAccount=15802469357&passWord=wrongpass", "" },
        { "userAccount=13800138000&passWord=tiyan-pass", "" },
        { "userAccount=13800138000&passWord=LILEI-PASS", "" },
        { "userAccount=13800138000&passWord=lilei-pass%20", "" },
        { "userAccount=13800138000&passWord=lilei-pas", "" },
        { "userAccount=13911112222&passWord=mine", "" },
        { "userAccount=13911112222&passWord=", "" },
        { "userAccount=13700000000&passWord=lilei-pass", "" },
        { "userAccount=&passWord=lilei-pass", "" },
        { "passWord=lilei-pass", "" },
        { "userAccount=13800138000&passWord=", "" },
        { "userAccount=13800138000", "" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.query);
        EXPECT_EQ(login(each.query), each.userId);
    }
}

// Registration makes a resident with a password; a reset or a change replaces it, and only the newest signs in.
TEST_F(SignInServiceTest, APasswordIsSetByRegistrationResetAndChange)
{
    // The steps run in order, and later steps depend on earlier ones. For example, the edit of
    // 13800138000 with the seeded password is refused because the reset before it has already
    // replaced that password.
    const char* registerPath = SignInService::kRegisterPath;
    const char* resetPath = SignInService::kResetPasswordPath;
    const char* editPath = SignInService::kEditPasswordPath;
    struct Step {
        const char* path;
        const char* form;
        const char* reply;
    };
    // Registration takes only a new eleven-digit number with a non-empty password. A reset needs a
    // known account and a non-empty new password. An edit needs the current old password.
    const Step steps[] = {
        { registerPath, "userAccount=13922223333&passWord=new-pass", "1" },
        { registerPath, "userAccount=13922223333&passWord=other-pass", "0" },
        { registerPath, "userAccount=13800138000&passWord=takeover", "0" },
        { registerPath, "userAccount=1392222333&passWord=short", "0" },
        { registerPath, "userAccount=13933334444&passWord=", "0" },
        { registerPath, "userAccount=13933334444", "0" },
        { resetPath, "userAccount=13800138000&newPassWord=reset-pass", "1" },
        { resetPath, "userAccount=13700000000&newPassWord=reset-pass", "0" },
        { resetPath, "userAccount=15802469357&newPassWord=", "0" },
        { editPath, "userAccount=13800138000&oldPassWord=lilei-pass&newPassWord=edit-pass", "0" },
        { editPath, "userAccount=13800138000&oldPassWord=&newPassWord=edit-pass", "0" },
        { editPath, "userAccount=15802469357&oldPassWord=reset-pass&newPassWord=edit-pass", "0" },
        { editPath, "userAccount=15802469357&oldPassWord=tiyan-pass&newPassWord=tiyan-new", "1" },
    };
    for (auto& step : steps) {
        SCOPED_TRACE(std::string(step.path) + "?" + step.form);
        EXPECT_EQ(change(step.path, step.form), step.reply);
    }
    struct Case {
        const char* query;
        const char* userId; // empty: refused
    };
    // The registered number got 1101, the first new id. After the steps, only the password each
    // account ended with signs in.
    const Case cases[] = {
        { "userAccount=13922223333&passWord=new-pass", "1101" },
        { "userAccount=13922223333&passWord=other-pass", "" },
        { "userAccount=13800138000&passWord=reset-pass", "1001" },
        { "userAccount=13800138000&passWord=lilei-pass", "" },
        { "userAccount=13800138000&passWord=takeover", "" },
        { "userAccount=13800138000&passWord=edit-pass", "" },
        { "userAccount=15802469357&passWord=tiyan-new", "1100" },
        { "userAccount=15802469357&passWord=tiyan-pass", "" },
        { "userAccount=13933334444&passWord=", "" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.query);
        EXPECT_EQ(login(each.query), each.userId);
    }
    // A registration by account also answers the phone sign-in for the same number, with the same
    // id.
    EXPECT_TRUE(says(signIn("openid=13922223333&type=2"), "<userId>1101</userId>")) << "and by phone";

    // A resident registered by phone has no password until a reset gives one.
    ASSERT_TRUE(says(signIn("openid=13944445555&type=2"), "<userId>1102</userId>"));
    // A resident registered by phone has no password, so nothing signs it in by account until the
    // reset below gives one.
    EXPECT_EQ(login("userAccount=13944445555&passWord=anything"), "");
    EXPECT_EQ(change(resetPath, "userAccount=13944445555&newPassWord=phone-pass"), "1");
    EXPECT_EQ(login("userAccount=13944445555&passWord=phone-pass"), "1102");
}

// A kept hash is read strictly: one that does not read, or asks for rounds outside the bounds, signs nobody in.
TEST(PasswordHashTest, OnlyTheHashOfThePasswordAsKeptMatches)
{
    using operatorstub::PasswordHash::make;
    using operatorstub::PasswordHash::matches;
    // make returns an optional, and the empty fallback would fail the format check on the next
    // line.
    auto kept = make("pass word", 1000).value_or("");
    // The kept form is algorithm, rounds, salt and key, joined by '$'. The prefix checked here is
    // 19 characters long.
    ASSERT_TRUE(kept.starts_with("pbkdf2-sha256$1000$")) << kept;
    EXPECT_TRUE(matches("pass word", kept));
    // EXPECT_NE compares the optional with the string, so a fresh salt must give a different kept
    // hash.
    EXPECT_NE(make("pass word", 1000), kept) << "a fresh salt each time";
    // make refuses 999 rounds, while 1000 succeeds above.
    EXPECT_FALSE(make("pass word", 999)) << "too few rounds";
    // The salt takes the 32 characters after the 19-character prefix. The key starts at 52, past
    // the '$' at 51.
    auto salt = kept.substr(19, 32);
    auto key = kept.substr(52);
    // Each entry breaks one part of the kept form: the whole string, a trailing '$', a truncation,
    // the algorithm name, rounds too few or too many, rounds that are not digits or are empty, a
    // shortened or empty salt, or an altered key.
    const std::string unreadable[] = {
        "",
        kept + "$",
        kept.substr(0, kept.size() - 2),
        "pbkdf2-sha1$1000$" + salt + "$" + key,
        "pbkdf2-sha256$999$" + salt + "$" + key,
        "pbkdf2-sha256$100000000$" + salt + "$" + key,
        "pbkdf2-sha256$1000x$" + salt + "$" + key,
        "pbkdf2-sha256$$" + salt + "$" + key,
        "pbkdf2-sha256$1000$" + salt.substr(1) + "$" + key,
        "pbkdf2-sha256$1000$$" + key,
        "pbkdf2-sha256$1000$" + salt + "$" + key.substr(0, 62) + "zz",
    };
    for (auto& each : unreadable) {
        SCOPED_TRACE(each);
        EXPECT_FALSE(matches("pass word", each));
    }
    // A trailing space or an empty password must not match the kept hash.
    EXPECT_FALSE(matches("pass word ", kept));
    EXPECT_FALSE(matches("", kept));
}

// A WeChat account signs in as the resident bound to it; one the operator does not know registers a resident of
// its own, without a phone, which the phone's binding then gives.
TEST_F(SignInServiceTest, EachWeChatAccountSignsInAsItsOwnResident)
{
    // An unknown WeChat account registers the next id, 1101. Its answer must carry none of the
    // demo resident's data, and its phone (ownerCall) is empty.
    auto first = signIn("openid=union-new&type=1&projectId=7");
    EXPECT_TRUE(says(first, "<result>1</result>")) << "registered now\n" << first;
    EXPECT_TRUE(says(first, "<userId>1101</userId>")) << first;
    EXPECT_FALSE(says(first, "李雷")) << first;
    EXPECT_FALSE(says(first, "13800138000")) << first;
    EXPECT_TRUE(says(first, "<ownerCall></ownerCall>")) << "no phone bound\n" << first;
    EXPECT_TRUE(services->module<SignInService>().isResident("1101"));

    struct Case {
        const char* form;
        const char* userId;
    };
    // union-nobody is bound in the seed to 4242, which has no resident, so it registers a new
    // resident, 1103. A WeChat id sent as type 2 is refused because it is not a phone number.
    const Case cases[] = {
        { "openid=union-new&type=1", "1101" },
        { "openid=union-lilei&type=1", "1001" },
        { "openid=union-other&type=1", "1102" },
        { "openid=union-other&type=1&projectId=7", "1102" },
        { "openid=union-nobody&type=1", "1103" }, // bound to a user id no resident has
        { "openid=13800138000&type=2", "1001" },
        { "openid=union-new&type=2", "" },
        { "openid=&type=1", "" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.form);
        auto reply = signIn(each.form);
        if (*each.userId == '\0') {
            EXPECT_FALSE(says(reply, "<list>")) << reply;
            continue;
        }
        EXPECT_TRUE(says(reply, std::string("<userId>") + each.userId + "</userId>")) << reply;
        EXPECT_EQ(reply.find("<list>"), reply.rfind("<list>")) << "one record";
    }

    const char* bindPath = SignInService::kBindPhonePath;
    struct Binding {
        const char* form;
        const char* reply;
    };
    // Binding answers 1 when the phone is bound, 2 when the number already belongs to another
    // resident, and 0 for a malformed number, an unknown user or a missing user id.
    const Binding bindings[] = {
        { "telNum=13912345678&userId=1101", "1" },
        { "telNum=13800138000&userId=1102", "2" }, // the demo resident's account
        { "telNum=13912345678&userId=1102", "2" }, // bound to another resident
        { "telNum=1391234567&userId=1102", "0" },
        { "telNum=13912340000&userId=9999", "0" },
        { "telNum=13912340000", "0" },
    };
    for (auto& each : bindings) {
        SCOPED_TRACE(each.form);
        EXPECT_EQ(change(bindPath, each.form), each.reply);
    }
    // After the binding, the WeChat sign-in is a known resident (result 0) and answers the bound
    // phone.
    auto again = signIn("openid=union-new&type=1");
    EXPECT_TRUE(says(again, "<result>0</result>")) << again;
    EXPECT_TRUE(says(again, "<ownerCall>13912345678</ownerCall>")) << "the bound phone\n" << again;
}

// A number bound to a resident leads to that resident, whichever road the number comes by: one phone, one resident.
TEST_F(SignInServiceTest, ABoundPhoneSignsInAsTheResidentItIsBoundTo)
{
    // No projectId is sent, so this checks that the WeChat registration does not need one.
    auto weChat = signIn("openid=union-new&type=1");
    ASSERT_TRUE(says(weChat, "<userId>1101</userId>")) << weChat;
    ASSERT_EQ(change(SignInService::kBindPhonePath, "telNum=13755555555&userId=1101"), "1");

    struct Case {
        const char* road;
        std::function<std::string()> ask;
        const char* answer;
    };
    // Every road that carries the bound number must reach 1101. A registration of that number is
    // refused with "0".
    const Case cases[] = {
        { "the phone's sign-in", [&] { return signIn("openid=13755555555&type=2&projectId=7"); },
            "<userId>1101</userId>" },
        { "the phone's sign-in once more", [&] { return signIn("openid=13755555555&type=2"); },
            "<userId>1101</userId>" },
        { "the WeChat sign-in", [&] { return signIn("openid=union-new&type=1"); }, "<userId>1101</userId>" },
        { "a registration of the number",
            [&] { return change(SignInService::kRegisterPath, "userAccount=13755555555&passWord=new-pass"); }, "0" },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.road);
        auto reply = each.ask();
        // A change answers just the cut-out text, which is compared whole; a sign-in answers XML
        // that must contain the expected element.
        EXPECT_TRUE(reply == each.answer || says(reply, each.answer)) << reply;
        EXPECT_FALSE(says(reply, "<result>1</result>")) << "nobody new is registered\n" << reply;
    }
    // No id 1102 exists afterwards, so none of the roads above created a resident.
    EXPECT_FALSE(services->module<SignInService>().isResident("1102")) << "no second resident holds the number";
}

// Deriving a password's hash takes long by design: one address gets a share of the hashing, past which its requests
// wait their turn, while another address's sign-in goes on at once. Past the places to wait a request is answered as
// the server's failure, never as a wrong password or a taken number, and changes nothing.
TEST_F(SignInServiceTest, OneAddressHoldsNoMoreThanItsShareOfTheHashing)
{
    // The hash gate is shared by every request of the service that derives a hash, keyed by the
    // caller's address.
    auto& gate = services->module<SignInService>().hashGate();
    gate.setLimits({ 4, 1, 1 });
    // The test holds this address's share, as a flood of its sign-ins would.
    auto held = gate.enter("127.0.0.1");
    ASSERT_TRUE(held);

    std::optional<httplib::Result> waited;
    // The second function frees the held entry; finish() below is where that happens, so the
    // waiting request is answered there.
    testsupport::ReleasedThread waiting(
        [&] {
            // The thread uses a client of its own instead of sharing the fixture's.
            auto client = makeClient();
            waited = client->Get(
                "/" + std::string(SignInService::kLoginPath) + "?userAccount=13800138000&passWord=lilei-pass");
        },
        [&] { held.reset(); });
    // Polls for up to 10 seconds until the gate counts the waiting sign-in, so the cases below
    // find the place to wait already taken.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gate.waiting("127.0.0.1") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(gate.waiting("127.0.0.1"), 1u) << "the sign-in waits for its address's turn";

    struct Case {
        const char* what;
        const char* from;
        std::function<std::string(const char* from)> send;
        const char* status;
        const char* answer;
    };
    // The request line is built once and captured by value, so the sender still works after this
    // call returns.
    auto get = [this](const char* path, const char* query) {
        return [this, line = std::string("GET /") + path + query](const char* from) { return rawGet(from, line); };
    };
    // path and form are captured as pointers; the callers pass string literals and the service's
    // path constants.
    auto postTo = [this](const char* path, const char* form) {
        return [this, path, form](const char* from) { return rawPost(from, path, form); };
    };
    // A string of its own keeps the busy text alive for the cases array, which holds only its
    // c_str().
    const std::string busy = SignInService::kBusy;
    const Case cases[] = {
        { "another address's sign-in", "127.0.0.2",
            get(SignInService::kLoginPath, "?userAccount=15802469357&passWord=tiyan-pass"), "HTTP/1.1 200",
            "<result>1</result>" },
        { "this address's sign-in", "127.0.0.1",
            get(SignInService::kLoginPath, "?userAccount=15802469357&passWord=tiyan-pass"), "HTTP/1.1 503",
            busy.c_str() },
        { "this address's wrong sign-in", "127.0.0.1",
            get(SignInService::kLoginPath, "?userAccount=15802469357&passWord=wrong"), "HTTP/1.1 503", busy.c_str() },
        { "this address's registration", "127.0.0.1",
            postTo(SignInService::kRegisterPath, "userAccount=13977778888&passWord=new-pass"), "HTTP/1.1 503",
            busy.c_str() },
        { "this address's reset", "127.0.0.1",
            postTo(SignInService::kResetPasswordPath, "userAccount=15802469357&newPassWord=x"), "HTTP/1.1 503",
            busy.c_str() },
        { "this address's change of password", "127.0.0.1",
            postTo(SignInService::kEditPasswordPath, "userAccount=15802469357&oldPassWord=tiyan-pass&newPassWord=x"),
            "HTTP/1.1 503", busy.c_str() },
    };
    for (auto& each : cases) {
        SCOPED_TRACE(each.what);
        auto reply = each.send(each.from);
        EXPECT_TRUE(reply.starts_with(each.status)) << reply;
        EXPECT_TRUE(says(reply, each.answer)) << reply;
    }

    // Releases the held entry, so the waiting sign-in runs in its turn.
    waiting.finish();
    ASSERT_TRUE(waited && *waited) << "the waiting sign-in is answered";
    EXPECT_EQ((*waited)->status, 200);
    EXPECT_TRUE(says((*waited)->body, "<userId>1001</userId>")) << "in its turn\n" << (*waited)->body;
    // The password of 1100 is still the seeded one, so the turned-away reset and change did
    // nothing.
    EXPECT_EQ(login("userAccount=15802469357&passWord=tiyan-pass"), "1100")
        << "the turned-away changes changed nothing";
    EXPECT_FALSE(services->module<SignInService>().resident("13977778888")) << "nobody registered";
}

TEST_F(SignInServiceTest, TheGatewayTakesAMessageForOneMobileAndHandsItToTheOutbox)
{
    std::vector<SmsGatewayService::Message> outbox;
    // Every message the gateway takes is also handed to this outbox function, in order.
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
    // The sign-in code path takes type 1 with a content and an eleven-digit mobile, and answers 0
    // otherwise. Both gateway paths answer errorcode 1 whatever the username and password, -2 for
    // two mobiles, and -3 for an empty content.
    const Case cases[] = {
        { code.c_str(), "mobiles=13800138000&content=482913&type=1", "<string>1</string>", true },
        { code.c_str(), "mobiles=13800138000&content=482913&type=2", "<string>0</string>", false },
        { code.c_str(), "mobiles=13800138000&content=&type=1", "<string>0</string>", false },
        { code.c_str(), "mobiles=1380013800&content=482913&type=1", "<string>0</string>", false },
        { code.c_str(), "content=482913&type=1", "<string>0</string>", false },
        { sms.c_str(), "username=&userpwd=&mobiles=15802469357&mobilecount=1&content=42517", "<errorcode>1</errorcode>",
            true },
        { sms2.c_str(), "username=abcde&userpwd=123456&mobiles=15802469357&mobilecount=1&content=3912",
            "<errorcode>1</errorcode>", true },
        { sms.c_str(), "mobiles=13800138000,15802469357&mobilecount=2&content=1", "<errorcode>-2</errorcode>", false },
        { sms.c_str(), "mobiles=13800138000&mobilecount=1&content=", "<errorcode>-3</errorcode>", false },
    };
    size_t taken = 0;
    for (auto& each : cases) {
        SCOPED_TRACE(std::string(each.path) + "?" + each.form);
        EXPECT_TRUE(says(post(each.path, each.form), each.reply));
        // sent() must grow by one exactly for each message taken, and never for a refused one.
        taken += each.taken ? 1 : 0;
        EXPECT_EQ(gateway().sent().size(), taken);
    }
    // Three cases are taken; outbox[2] is the one from the second gateway path.
    ASSERT_EQ(outbox.size(), 3u);
    EXPECT_EQ(outbox[0].mobile, "13800138000");
    EXPECT_EQ(outbox[0].text, "482913");
    EXPECT_EQ(outbox[2].text, "3912");
    EXPECT_EQ(SmsGatewayService::logLine(outbox[0]), "brellisk-operator: SMS to 13800138000: 482913");
    // A newline and the control character 0x7f each become '?', so one message always logs as one
    // line.
    EXPECT_EQ(SmsGatewayService::logLine({ "13800138000", "1\n2\x7f" }), "brellisk-operator: SMS to 13800138000: 1?2?")
        << "a message writes one line";
}

// A long demo sends many codes: the gateway keeps the newest, and every one still reaches the outbox.
TEST_F(SignInServiceTest, TheGatewayKeepsOnlyTheNewestMessages)
{
    size_t handedOut = 0;
    gateway().setOutbox([&handedOut](const SmsGatewayService::Message&) { ++handedOut; });
    // Five more than the gateway keeps, so the five oldest must have been dropped.
    const size_t count = SmsGatewayService::kKeptMessages + 5;
    for (size_t i = 0; i < count; ++i) {
        auto form = "mobiles=13800138000&mobilecount=1&content=code" + std::to_string(i);
        ASSERT_TRUE(says(post(SmsGatewayService::kGatewayPath, form), "<errorcode>1</errorcode>"));
    }
    EXPECT_EQ(handedOut, count);
    auto kept = gateway().sent();
    ASSERT_EQ(kept.size(), SmsGatewayService::kKeptMessages);
    // Messages code0 to code4 were dropped, so the oldest one kept is code5.
    EXPECT_EQ(kept.front().text, "code5") << "the oldest went first";
    EXPECT_EQ(kept.back().text, "code" + std::to_string(count - 1));
}

}

namespace {

// The two residents with their profiles and the region list the profile edit names.
class SignInProfileTest : public SignInServiceTest {
protected:
    // The profile and region seeds are written before the base SetUp builds the services from
    // dataDir.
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
        // The base SetUp writes the sign-in seeds, then builds and installs the services.
        SignInServiceTest::SetUp();
    }
};

TEST_F(SignInProfileTest, EverySignInAnswersTheResidentsCurrentProfile)
{
    // The edit changes the demo resident's name (with a character outside the Basic Multilingual
    // Plane), sex, phone and region.
    auto edit = client->Post("/kvtapp/rest/crmServiceInfo/editOwnerInfo",
        httplib::Params { { "userId", "1001" }, { "userName", "李雷雷😀" }, { "sex", "0" }, { "property", "阳光物业" },
            { "ownerPhone", "13900139000" }, { "provinceId", "440000" }, { "cityId", "440300" } });
    ASSERT_TRUE(edit && says(edit->body, "<string>1</string>"));
    // The upload stores a small body under file id av1, and the next request attaches it to 1001
    // as a file of type 1.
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
    auto login
        = client->Get("/" + std::string(SignInService::kLoginPath) + "?userAccount=13800138000&passWord=lilei-pass");
    ASSERT_TRUE(login);
    // Each road is asked after the edit and the upload, so every answer must show the current
    // profile.
    const Case cases[] = {
        { "phone", signIn("openid=13800138000&type=2") },
        { "WeChat", signIn("openid=union-lilei&type=1") },
        { "account", login->body },
    };
    for (auto& [road, body] : cases) {
        SCOPED_TRACE(road);
        // The area joins the province and city names that the region ids pick out, with one space
        // between them. The phone sign-in still uses the old number, 13800138000, after the
        // profile's phone changed.
        for (auto* field : { "<userId>1001</userId>", "<userName>李雷雷😀</userName>", "<sex>0</sex>",
                 "<ownerPhone>13900139000</ownerPhone>", "<filePath>av1.jpg</filePath>", "<area>广东省 深圳市</area>" })
            EXPECT_TRUE(says(body, field)) << field << "\n" << body;
    }
    // The other resident keeps its seeded name and gets nothing of the avatar uploaded for 1001.
    auto other = signIn("openid=15802469357&type=2");
    EXPECT_TRUE(says(other, "<userName>体验用户</userName>")) << "another resident's record is theirs";
    EXPECT_FALSE(says(other, "av1.jpg"));
}

}
