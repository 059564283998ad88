/*
 * Runs the push, statistics, crash, payment and social kits against their in-process simulations,
 * each reached through its shared() singleton. KitsTest resets every singleton before and after
 * each test, so recorded calls, handlers and queued run-loop messages never pass from one test to
 * the next. Answers are posted to the main RunLoop and appear only once a test drains it.
 * PaymentTest puts a generated RSA key pair for each side and a WeChat Pay API key into Settings,
 * and routes AppSwitch return URLs to the Alipay or WeChat client by their source. SocialKitTest
 * does the same for WeChat sign-in and sharing through SocialKit, while some tests clear the
 * ledger and notify settings they change before they finish.
 */
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/kits/AlipayClient.h"
#include "platform/kits/AppSwitch.h"
#include "platform/kits/CrashReporter.h"
#include "platform/kits/PaymentSignature.h"
#include "platform/kits/PushClient.h"
#include "platform/kits/SimulatedWallet.h"
#include "platform/kits/SocialKit.h"
#include "platform/kits/Statistics.h"
#include "platform/kits/Url.h"
#include "platform/kits/WeChatClient.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

using namespace kits;
using foundation::RunLoop;
using foundation::Settings;

namespace {

// The WeChat app id that the fixtures register and that return URLs are built from;
// WeChatReadsItsReturnURLs shows the same id in upper case is still accepted as the scheme.
constexpr const char* appId = "wx1234567890abcdef";

class KitsTest : public ::testing::Test {
protected:
    KitsTest() { resetKits(); }
    ~KitsTest() override { resetKits(); }

    // Run from both the constructor and the destructor. The first run clears what an earlier test
    // left behind. The second drops handlers that capture the fixture, so no later test calls into
    // one that is gone.
    static void resetKits()
    {
        PushClient::shared().reset();
        Statistics::shared().reset();
        CrashReporter::shared().reset();
        SocialKit::shared().reset();
        WeChatClient::shared().reset();
        AlipayClient::shared().reset();
        SimulatedWallet::shared().reset();
        AppSwitch::shared().reset();
    }

    // Gives each test a folder of its own through path(); the ledger tests write their files
    // there.
    testsupport::TestHome home;
};

// The app's delegate as far as WeChat is concerned: it keeps what WeChat answered.
class RecordingWeChatDelegate : public WeChatDelegate {
public:
    // Keeps every response in arrival order; tests clear the vector before a request and then
    // count what arrived.
    void onResp(const WeChatResponse& response) override { responses.push_back(response); }
    std::vector<WeChatResponse> responses;
};

TEST_F(KitsTest, PushClientRecordsTheLaunchAndHandsMessagesToTheAppOnTheRunLoop)
{
    auto& push = PushClient::shared();
    push.setLogEnabled(true);
    push.start("5f1e0000000000000000abcd", { { "push_chat_msgid", foundation::Value { std::string("42") } } });
    // An empty alias and no alias type. The recorded call shows how these arguments become
    // strings: the missing type becomes "(none)".
    push.setAlias("", std::nullopt);
    NotificationCategory category { "category1",
        { { "action1_identifier", "Accept", true, false, false },
            { "action2_identifier", "Reject", false, true, true } } };
    push.registerNotificationSettings(7, { category });

    // Arguments are recorded as strings. A bool becomes "true", and a category list is recorded by
    // its identifier only, so "category1" stands for the whole category.
    EXPECT_EQ(push.calls(),
        (std::vector<RecordedCall> { { "setLogEnabled", { "true" } }, { "start", { "5f1e0000000000000000abcd" } },
            { "setAlias", { "", "(none)" } }, { "registerNotificationSettings", { "7", "category1" } } }));
    EXPECT_EQ(push.alias(), "");
    EXPECT_EQ(push.aliasType(), std::nullopt);
    EXPECT_EQ(push.categories(), std::vector<NotificationCategory> { category });
    EXPECT_EQ(foundation::valueAsString(push.launchOptions().at("push_chat_msgid")), "42");

    std::vector<std::string> ids;
    push.setNotificationHandler([&](const foundation::ValueMap& payload) {
        ids.push_back(foundation::valueAsString(payload.at("push_chat_msgid")));
    });
    // Delivery only queues the payload on the main run loop, which is why ids stays empty until
    // the drain below.
    push.deliverRemoteNotification({ { "push_chat_msgid", foundation::Value { std::string("7") } } });
    EXPECT_TRUE(ids.empty()) << "a push message arrives on the run loop, not inside the call";
    RunLoop::main().drain();
    EXPECT_EQ(ids, std::vector<std::string> { "7" });

    // A message queued before a reset never reaches the handler of the next test.
    push.deliverRemoteNotification({ { "push_chat_msgid", foundation::Value { std::string("8") } } });
    // The reset drops the message queued for "8". The drain after it therefore calls neither the
    // old handler nor the new "late" one.
    push.reset();
    push.setNotificationHandler([&](const foundation::ValueMap&) { ids.push_back("late"); });
    RunLoop::main().drain();
    EXPECT_EQ(ids, std::vector<std::string> { "7" });
}

TEST_F(KitsTest, PushAliasAnswersOnlyForAStartedClientAndARealAlias)
{
    struct Case {
        bool started;
        std::string alias;
        bool succeeded;
    };
    // One case for each way the answer can go: a started client with a real alias succeeds; an
    // empty alias, or a client never started, is answered false.
    for (auto [started, alias, expected] :
        { Case { true, "u100", true }, Case { true, "", false }, Case { false, "u100", false } }) {
        // Reset on every pass, so a start from the previous case never makes this case look
        // started.
        PushClient::shared().reset();
        if (started)
            PushClient::shared().start("key");
        std::optional<bool> answer;
        PushClient::shared().setAlias(alias, "p1", [&](bool succeeded) { answer = succeeded; });
        // The alias callback also comes on the run loop, so answer stays unset until the drain.
        RunLoop::main().drain();
        EXPECT_EQ(answer, expected) << "alias \"" << alias << "\" started " << started;
    }
}

TEST_F(KitsTest, StatisticsKeepsPageViewsAndEvents)
{
    auto& statistics = Statistics::shared();
    statistics.start("key", true, 1, "2.3.1");
    // The recorded start carries a fifth, empty argument beyond the four passed.
    EXPECT_EQ(statistics.calls().front(), (RecordedCall { "start", { "key", "true", "1", "2.3.1", "" } }));

    statistics.beginLogPageView("HomeViewController");
    statistics.beginLogPageView("WebViewController");
    // No begin was logged for OrderViewController. Its end must leave the other pages open, while
    // WebViewController's end closes only WebViewController.
    statistics.endLogPageView("OrderViewController");
    statistics.endLogPageView("WebViewController");
    statistics.event("login_wechat");
    statistics.event("visitor_wechat", { { "from", "invite" } });

    EXPECT_EQ(statistics.openPages(), std::vector<std::string> { "HomeViewController" })
        << "an end without a begin closes nothing else";
    EXPECT_EQ(statistics.events(),
        (std::vector<Statistics::Event> { { "login_wechat", {} }, { "visitor_wechat", { { "from", "invite" } } } }));

    // The crash reporter is checked here as well: start alone makes it report started, with the id
    // it was given.
    CrashReporter::shared().start("900000001");
    EXPECT_TRUE(CrashReporter::shared().isStarted());
    EXPECT_EQ(CrashReporter::shared().appId(), "900000001");
}

// An RSA key made for the run, as the settings hold keys: Base64 bodies of the PEM texts of a PKCS#8 private
// key and of its public key.
struct RsaKey {
    // Base64 bodies only: no BEGIN/END lines and no newlines, the form in which Settings holds
    // keys.
    std::string privateKey, publicKey;

    // A function-local static array, so the two 2048-bit keys are generated once per process and
    // shared by every test. which must be 0 or 1.
    static const RsaKey& made(int which)
    {
        static const RsaKey keys[2] { make(), make() };
        return keys[which];
    }

private:
    static RsaKey make()
    {
        // Owns the generated key and frees it with EVP_PKEY_free when make returns, after both
        // bodies are written.
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key { EVP_RSA_gen(2048), &EVP_PKEY_free };
        return { body(key.get(), true), body(key.get(), false) };
    }
    static std::string body(EVP_PKEY* key, bool isPrivate)
    {
        // A memory BIO collects the PEM text; it is freed with BIO_free on return.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio { BIO_new(BIO_s_mem()), &BIO_free };
        if (isPrivate)
            PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
        else
            PEM_write_bio_PUBKEY(bio.get(), key);
        char* data { nullptr };
        // BIO_get_mem_data gives a pointer and a length, and the text is not NUL-terminated, so
        // the string is built from both.
        long length = BIO_get_mem_data(bio.get(), &data);
        std::string text(data, static_cast<size_t>(length));
        std::string result, line;
        // Keeps every line except the armour lines that start with "-----" and joins the rest.
        // Example: "-----BEGIN PUBLIC KEY-----\nAAAA\nBBBB\n-----END PUBLIC KEY-----\n" becomes
        // "AAAABBBB".
        for (char c : text) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (!line.starts_with("-----"))
                result += line;
            line.clear();
        }
        return result;
    }
};

// The WeChat Pay key that signs payRequest. The constructor puts the same key in
// wechat_pay_api_key, so the client can check the sign.
constexpr const char* apiKey = "k0k8j7l0j2p9q0t7z5m4conidvahdrap";

// One payment through each client for every wallet outcome, with the app's URL routing in place as the
// application delegate sets it up. The merchant's key pair is key 0, the stand-in Alipay's key 1.
class PaymentTest : public KitsTest {
protected:
    PaymentTest()
    {
        // The Alipay side verifies orders with the merchant's public key and signs its results
        // with its own private key.
        Settings::shared().set("standin_alipay_merchant_public_key", merchantKey().publicKey);
        Settings::shared().set("standin_alipay_private_key", alipayKey().privateKey);
        Settings::shared().set("wechat_pay_api_key", apiKey);
        // Registration is needed first: WeChatRefusesWhatTheRealAppWouldNotPay shows that an
        // unregistered client refuses to send.
        WeChatClient::shared().registerApp(appId);
        // Return URLs whose source contains "com.alipay." go to the Alipay client; every other URL
        // goes to WeChat with the recording delegate.
        AppSwitch::shared().setHandler([this](const std::string& url, const std::string& source) {
            if (source.find("com.alipay.") != std::string::npos) {
                // A fallback callback for Alipay answers. WalletOutcomesReachBothPaymentClients
                // expects standbyResults to stay empty, because the callback given to payOrder
                // takes the answer.
                AlipayClient::shared().processOrderWithPaymentResult(
                    url, [this](const AlipayClient::Result& result) { standbyResults.push_back(result); });
                return true;
            }
            return WeChatClient::shared().handleOpenURL(url, &wechatDelegate);
        });
    }

    static const RsaKey& merchantKey() { return RsaKey::made(0); }
    static const RsaKey& alipayKey() { return RsaKey::made(1); }

    // The request as the merchant signs it.
    static WeChatPayRequest payRequest(const std::string& prepayId = "wx201410272009395522657a690389285100")
    {
        WeChatPayRequest request { appId, "1900000109", prepayId, "Sign=WXPay", "5K8264ILTKCH16CQ2502SI8ZNMTM67VS",
            1412000000, "" };
        // The sign covers the six fields and nothing else, and sign is still empty here. Changing
        // a field afterwards, as WeChatRefuses does with the prepay id, makes the sign stop
        // matching.
        request.sign = PaymentSignature::weChatSign(
            { { "appid", request.appId }, { "noncestr", request.nonceStr }, { "package", request.package },
                { "partnerid", request.partnerId }, { "prepayid", request.prepayId },
                { "timestamp", std::to_string(request.timeStamp) } },
            apiKey);
        return request;
    }

    // The order as the merchant signs it: the signature percent-escaped, as the app writes it.
    static std::string signedOrder(const std::string& content, const RsaKey& key = merchantKey())
    {
        // A failed signing gives an empty sign, not an exception. The order then reads
        // partner=...&sign=""&sign_type="RSA".
        auto signature = PaymentSignature::rsaSign(key.privateKey, content).value_or("");
        return content + "&sign=\"" + Url::percentEncode(signature) + "\"&sign_type=\"RSA\"";
    }

    // Receives the WeChat answers that the AppSwitch handler passes to handleOpenURL.
    RecordingWeChatDelegate wechatDelegate;
    std::vector<AlipayClient::Result> standbyResults;
};

TEST_F(PaymentTest, WalletOutcomesReachBothPaymentClients)
{
    struct Case {
        Outcome outcome;
        std::string alipayStatus;
        int wechatCode;
    };
    // Two rounds: false pays through Alipay's page, true through the Alipay app, as chosen by the
    // alipay_installed setting below.
    for (bool alipayApp : { false, true }) {
        // Each round pays trades of its own: the wallet pays a trade once.
        const std::string trade = alipayApp ? "T2" : "T1";
        const std::string content = "partner=\"2088\"&out_trade_no=\"" + trade + "\"&total_fee=\"0.01\"";
        const std::string order = signedOrder(content);
        const auto wechatRequest = alipayApp ? payRequest("wx201410272009395522657a690389285102") : payRequest();
        // Each wallet outcome and the answer each client should give for it: Success is 9000 and
        // 0, Cancel is 6001 and -2, Failure is 4000 and -1.
        for (auto [outcome, alipayStatus, wechatCode] : { Case { Outcome::Success, "9000", 0 },
                 Case { Outcome::Cancel, "6001", -2 }, Case { Outcome::Failure, "4000", -1 } }) {
            SCOPED_TRACE(
                std::string(outcomeName(outcome)) + (alipayApp ? " with the Alipay app" : " on Alipay's page"));
            Settings::shared().set("alipay_installed", alipayApp ? "true" : "false");
            Settings::shared().set("wechat_installed", "true");
            // A set outcome takes precedence over the wallet_outcome setting, as
            // WalletOutcomeComesFromTheSettingUnlessATestSetsOne shows.
            SimulatedWallet::shared().setOutcome(outcome);
            wechatDelegate.responses.clear();

            std::vector<AlipayClient::Result> results;
            AlipayClient::shared().payOrder(
                order, "Brellisk", [&](const AlipayClient::Result& result) { results.push_back(result); });
            ASSERT_TRUE(WeChatClient::shared().sendPayRequest(wechatRequest));
            // Both payments only start here; nothing answers until the run loop drains.
            EXPECT_TRUE(results.empty() && wechatDelegate.responses.empty()) << "answers come later, on the run loop";
            RunLoop::main().drain();

            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].at("resultStatus"), alipayStatus);
            if (outcome == Outcome::Success) {
                // The order's fields and the success flag, signed by Alipay.
                auto& result = results[0].at("result");
                // A paid result is the merchant's content plus &success="true", then
                // &sign_type="RSA"&sign="..." over exactly that text.
                auto paid = content + "&success=\"true\"";
                const std::string signatureStart = "&sign_type=\"RSA\"&sign=\"";
                ASSERT_TRUE(result.starts_with(paid + signatureStart)) << result;
                // Takes everything after the opening quote of sign, then drops the closing quote
                // to leave the bare signature.
                auto signature = result.substr(paid.size() + signatureStart.size());
                ASSERT_TRUE(signature.ends_with("\""));
                signature.pop_back();
                EXPECT_TRUE(PaymentSignature::rsaVerify(alipayKey().publicKey, paid, signature));
                // The signature must verify with Alipay's public key and must not verify with the
                // merchant's, so the result was signed by Alipay.
                EXPECT_FALSE(PaymentSignature::rsaVerify(merchantKey().publicKey, paid, signature));
            } else
                EXPECT_EQ(results[0].at("result"), "");
            ASSERT_EQ(wechatDelegate.responses.size(), 1u);
            EXPECT_EQ(wechatDelegate.responses[0].kind, WeChatResponse::Kind::Pay);
            EXPECT_EQ(wechatDelegate.responses[0].errCode, wechatCode);
        }
    }
    EXPECT_TRUE(standbyResults.empty()) << "the order's own callback takes the Alipay app's answer";
    // 2 rounds × 3 outcomes × 2 clients gives 12 payments. Index 1 is round one's WeChat Success,
    // recorded right after that round's Alipay payment.
    EXPECT_EQ(SimulatedWallet::shared().payments().size(), 12u);
    EXPECT_EQ(SimulatedWallet::shared().payments()[1],
        (SimulatedWallet::Payment { SimulatedWallet::Platform::WeChatPay, payRequest().prepayId, Outcome::Success }));
}

TEST_F(PaymentTest, TheWalletPaysATradeOnlyOnceEvenAfterARestart)
{
    // A ledger path in the test's own folder; the wallet writes each paid trade there and reads it
    // back after a reset.
    auto ledger = home.path() / "wallet.ledger";
    Settings::shared().set("wallet_ledger", ledger.string());
    // Returns the single answer's status, or "no answer" when zero or several answers arrived, so
    // a missing answer fails the comparison.
    auto alipay = [&](const std::string& trade) {
        std::vector<AlipayClient::Result> results;
        AlipayClient::shared().payOrder(
            signedOrder("partner=\"2088\"&out_trade_no=\"" + trade + "\"&total_fee=\"25.50\""), "Brellisk",
            [&](const AlipayClient::Result& result) { results.push_back(result); });
        RunLoop::main().drain();
        return results.size() == 1 ? results[0].at("resultStatus") : std::string("no answer");
    };
    // 99 marks anything other than exactly one response, a code no client answers.
    auto wechat = [&](const std::string& prepayId) {
        Settings::shared().set("wechat_installed", "true");
        wechatDelegate.responses.clear();
        EXPECT_TRUE(WeChatClient::shared().sendPayRequest(payRequest(prepayId)));
        RunLoop::main().drain();
        return wechatDelegate.responses.size() == 1 ? wechatDelegate.responses[0].errCode : 99;
    };

    // A cancelled trade writes nothing, so S1 can still be paid afterwards.
    SimulatedWallet::shared().setOutcome(Outcome::Cancel);
    EXPECT_EQ(alipay("S1"), "6001");
    SimulatedWallet::shared().setOutcome(Outcome::Success);
    EXPECT_EQ(alipay("S1"), "9000") << "a trade backed out of is still to pay";
    EXPECT_EQ(alipay("S1"), "4000") << "paid already";
    EXPECT_EQ(alipay("S10"), "9000") << "another trade";
    EXPECT_EQ(wechat("wx1"), 0);
    EXPECT_EQ(wechat("wx1"), -1) << "paid already";

    // The app starts again: the wallet remembers what it paid through its ledger.
    SimulatedWallet::shared().reset();
    EXPECT_EQ(alipay("S1"), "4000");
    EXPECT_EQ(wechat("wx1"), -1);
    EXPECT_EQ(alipay("S2"), "9000");

    // One line per successful payment, in payment order: "alipay <trade> <fee>" or "wechat <prepay
    // id>". The cancel and the refusals leave no line.
    std::ifstream file(ledger);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // With what Alipay took, which the operator's books measure the orders against.
    EXPECT_EQ(
        lines, (std::vector<std::string> { "alipay S1 25.50", "alipay S10 25.50", "wechat wx1", "alipay S2 25.50" }));
    // Cleared so that later tests do not pay against this folder's ledger.
    Settings::shared().set("wallet_ledger", "");
}

// A wallet that cannot write its payment down did not pay: both clients answer a failure, as the real kits report
// a failed payment, no notice goes to the merchant, and the trade stays to pay once the ledger takes lines again.
TEST_F(PaymentTest, AWalletThatCannotWriteItsLedgerDoesNotPayAndSaysSo)
{
    auto alipay = [&](const std::string& trade) {
        std::vector<AlipayClient::Result> results;
        // The order carries a notify address. A successful payment would queue a notice to it, and
        // pendingNotices checks that none is queued.
        AlipayClient::shared().payOrder(signedOrder("partner=\"2088\"&out_trade_no=\"" + trade
                                            + "\"&total_fee=\"99.00\"&notify_url=\"http://127.0.0.1:9/notify\""),
            "Brellisk", [&](const AlipayClient::Result& result) { results.push_back(result); });
        RunLoop::main().drain();
        return results.size() == 1 ? results[0].at("resultStatus") : std::string("no answer");
    };
    auto wechat = [&](const std::string& prepayId) {
        wechatDelegate.responses.clear();
        EXPECT_TRUE(WeChatClient::shared().sendPayRequest(payRequest(prepayId)));
        RunLoop::main().drain();
        return wechatDelegate.responses.size() == 1 ? wechatDelegate.responses[0].errCode : 99;
    };
    Settings::shared().set("wechat_installed", "true");
    // A WeChat notice address is set as well, so a successful WeChat payment would also have
    // somewhere to report to.
    Settings::shared().set("wechat_pay_api_base", "http://127.0.0.1:9/");
    SimulatedWallet::shared().setOutcome(Outcome::Success);
    auto ledger = home.path() / "wallet.ledger";
    struct Case {
        const char* name;
        std::filesystem::path file;
    };
    // Three ledgers that cannot take a line: a folder in the file's place, /dev/full whose writes
    // fail, and a path whose parent folder is missing.
    for (auto& c : { Case { "a folder in the ledger's place", home.path() }, Case { "a full disk", "/dev/full" },
             Case { "a folder that is not there", home.path() / "gone" / "wallet.ledger" } }) {
        SCOPED_TRACE(c.name);
        Settings::shared().set("wallet_ledger", c.file.string());
        // The count before this case, so the check below looks only at the two payments this case
        // adds.
        auto asked = SimulatedWallet::shared().payments().size();
        EXPECT_EQ(alipay("S1"), "4000");
        EXPECT_EQ(wechat("wx1"), WeChatResponse::Common);
        // Both requests still reach the wallet; each one is recorded there as a Failure.
        ASSERT_EQ(SimulatedWallet::shared().payments().size(), asked + 2);
        for (auto& payment : std::vector(
                 SimulatedWallet::shared().payments().begin() + asked, SimulatedWallet::shared().payments().end()))
            EXPECT_EQ(payment.outcome, Outcome::Failure);
        EXPECT_EQ(SimulatedWallet::shared().pendingNotices(), 0) << "the merchant is told of no payment";
    }

    // Notices off, so the successful payments below try to reach no notify address.
    SimulatedWallet::shared().setNotices(false);
    Settings::shared().set("wallet_ledger", ledger.string());
    EXPECT_EQ(alipay("S1"), "9000") << "the trade was never paid";
    EXPECT_EQ(wechat("wx1"), WeChatResponse::Success);
    std::ifstream file(ledger);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    // Only the two successful payments are written; none of the three failed cases left a line.
    EXPECT_EQ(lines, (std::vector<std::string> { "alipay S1 99.00", "wechat wx1" }));
    SimulatedWallet::shared().reset();
    Settings::shared().set("wallet_ledger", "");
}

TEST_F(PaymentTest, AlipayRefusesAnOrderTheMerchantDidNotSign)
{
    const std::string content = "partner=\"2088\"&out_trade_no=\"T1\"&total_fee=\"0.01\"";
    auto tampered = signedOrder(content);
    // Changes the amount after signing, so the signature no longer covers the content.
    tampered.replace(tampered.find("0.01"), 4, "9.99");
    // Refused orders: an altered amount, one signed with Alipay's key instead of the merchant's,
    // one with no signature, one whose signature does not verify, and one with a field added after
    // the signature.
    for (auto& order : { tampered, signedOrder(content, alipayKey()), content,
             content + "&sign=\"abc\"&sign_type=\"RSA\"", signedOrder(content) + "&extra=\"1\"" }) {
        std::vector<AlipayClient::Result> results;
        AlipayClient::shared().payOrder(
            order, "Brellisk", [&](const AlipayClient::Result& result) { results.push_back(result); });
        RunLoop::main().drain();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].at("resultStatus"), "4000") << order;
        EXPECT_EQ(results[0].at("result"), "");
    }
    // Without Alipay's private key the result cannot be signed, so even a properly signed order
    // gets 4000.
    Settings::shared().set("standin_alipay_private_key", "");
    std::vector<AlipayClient::Result> results;
    AlipayClient::shared().payOrder(
        signedOrder(content), "Brellisk", [&](const AlipayClient::Result& result) { results.push_back(result); });
    RunLoop::main().drain();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].at("resultStatus"), "4000") << "Alipay without its key pays nothing";
    // The five refused orders never reached the wallet; only this last one did.
    EXPECT_EQ(SimulatedWallet::shared().payments().size(), 1u) << "only the last order reached the wallet";
}

TEST_F(PaymentTest, APaidAlipayTradeIsToldToTheOrdersNotifyAddressOffTheMainThread)
{
    // The merchant's server: it takes the notices and answers "success".
    httplib::Server merchant;
    std::mutex mutex;
    std::vector<std::string> notices;
    merchant.Post(
        "/kvtapp/page/tazu/notify_url.jsp", [&](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            notices.push_back(request.body);
            response.set_content("success", "text/plain");
        });
    // The OS picks the port; the notify address below is built from it.
    int port = merchant.bind_to_any_port("127.0.0.1");
    // Bound, the socket takes connections already; the thread accepts them.
    std::thread serving([&] { merchant.listen_after_bind(); });
    const std::string notifyUrl = "http://127.0.0.1:" + std::to_string(port) + "/kvtapp/page/tazu/notify_url.jsp";
    auto pay = [&](const std::string& trade) {
        AlipayClient::shared().payOrder(signedOrder("partner=\"2088\"&out_trade_no=\"" + trade
                                            + "\"&total_fee=\"198.00\"&notify_url=\"" + notifyUrl + "\""),
            "Brellisk", [](const AlipayClient::Result&) {});
        // The notices under way end on the main loop.
        for (int i = 0; i < 2000 && (SimulatedWallet::shared().pendingNotices() > 0 || net::HttpClient::inFlight() > 0);
             ++i)
            RunLoop::main().runOnce(std::chrono::milliseconds(5));
        RunLoop::main().drain();
    };

    // Forces notices on whatever the setting says.
    SimulatedWallet::shared().setNotices(true);
    pay("GB1");
    EXPECT_EQ(SimulatedWallet::shared().pendingNotices(), 0) << "the merchant took it";
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(
            notices[0], "notify_type=trade_status_sync&out_trade_no=GB1&trade_status=TRADE_SUCCESS&total_fee=198.00");
    }

    // Turned off by the setting, unless a test says otherwise.
    SimulatedWallet::shared().setNotices(std::nullopt);
    Settings::shared().set("wallet_notify", "off");
    EXPECT_FALSE(SimulatedWallet::shared().noticesOn());
    // With notices off, GB2 sends nothing, so the merchant's count stays at 1.
    pay("GB2");
    Settings::shared().set("wallet_notify", "");
    EXPECT_TRUE(SimulatedWallet::shared().noticesOn()) << "on unless turned off";
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(notices.size(), 1u);
    }
    // A WeChat payment is reported to WeChat Pay's servers, which tell the merchant; without their address,
    // or of a prepay id that is not a plain word, nowhere.
    EXPECT_FALSE(SimulatedWallet::noticeFor(SimulatedWallet::Platform::WeChatPay, "wx1"));
    Settings::shared().set("wechat_pay_api_base", "http://127.0.0.1:9/");
    // The address is the API base followed by pay/walletpaid; the body wraps the prepay id in
    // CDATA.
    EXPECT_EQ(SimulatedWallet::noticeFor(SimulatedWallet::Platform::WeChatPay, "wx1"),
        (SimulatedWallet::Notice { "http://127.0.0.1:9/pay/walletpaid",
            "<xml><prepay_id><![CDATA[wx1]]></prepay_id></xml>", SimulatedWallet::Platform::WeChatPay }));
    // A prepay id that would close the CDATA section is refused rather than written into the XML.
    EXPECT_FALSE(SimulatedWallet::noticeFor(SimulatedWallet::Platform::WeChatPay, "wx1]]></prepay_id>"));
    Settings::shared().set("wechat_pay_api_base", "");
    // An Alipay order without a notify address, or with one that is not a web address, is told nowhere.
    EXPECT_FALSE(SimulatedWallet::noticeFor(SimulatedWallet::Platform::Alipay, "out_trade_no=\"T\""));
    EXPECT_FALSE(SimulatedWallet::noticeFor(
        SimulatedWallet::Platform::Alipay, "out_trade_no=\"T\"&notify_url=\"file:///etc/passwd\""));
    // stop makes listen_after_bind return, so the thread can be joined.
    merchant.stop();
    serving.join();
}

TEST_F(PaymentTest, WalletOutcomeComesFromTheSettingUnlessATestSetsOne)
{
    // With nothing set, the outcome is Success.
    EXPECT_EQ(SimulatedWallet::shared().outcome(), Outcome::Success);
    Settings::shared().set("wallet_outcome", "Cancel");
    EXPECT_EQ(SimulatedWallet::shared().outcome(), Outcome::Cancel);
    // A value that names no outcome falls back to Success.
    Settings::shared().set("wallet_outcome", "maybe");
    EXPECT_EQ(SimulatedWallet::shared().outcome(), Outcome::Success);
    SimulatedWallet::shared().setOutcome(Outcome::Failure);
    EXPECT_EQ(SimulatedWallet::shared().outcome(), Outcome::Failure);
}

TEST_F(PaymentTest, WeChatRefusesWhatTheRealAppWouldNotPay)
{
    // Without WeChat installed, sendPayRequest refuses at once and returns false.
    Settings::shared().set("wechat_installed", "false");
    EXPECT_FALSE(WeChatClient::shared().sendPayRequest(payRequest())) << "WeChat is not installed";

    Settings::shared().set("wechat_installed", "true");
    // Four requests the real app would not pay: another app id, no sign, a prepay id changed after
    // signing, and a sign made with another key.
    auto otherApp = payRequest();
    otherApp.appId = "wx0000000000000000";
    auto unsigned_ = payRequest();
    unsigned_.sign.clear();
    auto otherAmount = payRequest();
    otherAmount.prepayId = "wx201410272009395522657a690389285101";
    auto otherKey = payRequest();
    otherKey.sign = "C380BEC2BFD727A4B6845133519F3AD6";
    // Each one is accepted for sending and only then refused, with -1 on the run loop.
    for (auto& request : { otherApp, unsigned_, otherAmount, otherKey })
        EXPECT_TRUE(WeChatClient::shared().sendPayRequest(request));
    RunLoop::main().drain();
    ASSERT_EQ(wechatDelegate.responses.size(), 4u);
    for (auto& response : wechatDelegate.responses)
        EXPECT_EQ(response.errCode, -1);
    EXPECT_TRUE(SimulatedWallet::shared().payments().empty()) << "a refused request never reaches the wallet";

    // After a reset the client is unregistered. An id that is not a plain app id fails to
    // register, and sending then fails.
    WeChatClient::shared().reset();
    EXPECT_FALSE(WeChatClient::shared().registerApp("wx12://evil"));
    EXPECT_FALSE(WeChatClient::shared().sendPayRequest(payRequest())) << "not registered";
}

TEST_F(KitsTest, WeChatReadsItsReturnURLs)
{
    WeChatClient::shared().registerApp(appId);
    struct Case {
        std::string url;
        bool handled;
        WeChatResponse::Kind kind;
        int code;
        std::string authCode;
    };
    using Kind = WeChatResponse::Kind;
    const std::string id = appId;
    // Each case gives whether the URL is handled, and if so its kind, errCode and auth code. A
    // missing or non-numeric ret is -1, and an oauth return with ret=0 but no code is -1 too.
    // Another app's id, an unknown path, or the scheme buried in an https URL is not handled.
    for (auto& c : std::vector<Case> {
             { id + "://pay/?returnKey=&ret=0", true, Kind::Pay, 0, "" },
             { id + "://pay/?returnKey=&ret=-2", true, Kind::Pay, -2, "" },
             { "WX1234567890ABCDEF://pay/?ret=0", true, Kind::Pay, 0, "" },
             { id + "://pay/", true, Kind::Pay, -1, "" },
             { id + "://pay/?ret=0x", true, Kind::Pay, -1, "" },
             { id + "://oauth?code=0a1b&state=s1", true, Kind::Auth, 0, "0a1b" },
             { id + "://oauth?ret=-2&state=s1", true, Kind::Auth, -2, "" },
             { id + "://oauth?ret=0&state=s1", true, Kind::Auth, -1, "" },
             { "wx0000000000000000://pay/?ret=0", false, Kind::Pay, 0, "" },
             { id + "://platformId=wechat", false, Kind::Pay, 0, "" },
             { "https://example.com/" + id + "://pay/?ret=0", false, Kind::Pay, 0, "" },
         }) {
        // A fresh delegate per case, so the count checks only this URL's answers.
        RecordingWeChatDelegate delegate;
        EXPECT_EQ(WeChatClient::shared().handleOpenURL(c.url, &delegate), c.handled) << c.url;
        ASSERT_EQ(delegate.responses.size(), c.handled ? 1u : 0u) << c.url;
        if (!c.handled)
            continue;
        EXPECT_EQ(delegate.responses[0].kind, c.kind) << c.url;
        EXPECT_EQ(delegate.responses[0].errCode, c.code) << c.url;
        EXPECT_EQ(delegate.responses[0].code, c.authCode) << c.url;
    }
}

TEST_F(KitsTest, AlipayReadsItsReturnURLs)
{
    struct Case {
        std::string url;
        bool handled;
        std::string status;
        std::string result;
    };
    // The scheme matches in either case, and result is percent-decoded. A missing or empty
    // resultStatus becomes 4000, and any host but safepay is not handled.
    for (auto& c : std::vector<Case> {
             { "Brellisk://safepay/?resultStatus=9000&memo=&result=a%3D%22b%22%26success%3D%22true%22", true, "9000",
                 "a=\"b\"&success=\"true\"" },
             { "brellisk://safepay/?resultStatus=6001&memo=%E7%94%A8%E6%88%B7", true, "6001", "" },
             { "Brellisk://safepay/", true, "4000", "" },
             { "Brellisk://safepay/?resultStatus=", true, "4000", "" },
             { "Brellisk://platformapi/?resultStatus=9000", false, "", "" },
         }) {
        std::vector<AlipayClient::Result> results;
        // The URL is handled and answered through the callback in the same call, with no run-loop
        // drain.
        EXPECT_EQ(AlipayClient::shared().processOrderWithPaymentResult(
                      c.url, [&](const AlipayClient::Result& result) { results.push_back(result); }),
            c.handled)
            << c.url;
        ASSERT_EQ(results.size(), c.handled ? 1u : 0u) << c.url;
        if (c.handled) {
            EXPECT_EQ(results[0].at("resultStatus"), c.status) << c.url;
            EXPECT_EQ(results[0].at("result"), c.result) << c.url;
        }
    }
}

class SocialKitTest : public KitsTest {
protected:
    SocialKitTest()
    {
        // WeChat is marked installed, and SocialKit gets an app id and a secret, so authorize can
        // go out to WeChat.
        Settings::shared().set("wechat_installed", "true");
        SocialKit::shared().setAppKey("key");
        SocialKit::shared().setWeChat(appId, "0123456789abcdef0123456789abcdef");
        // Return URLs go to SocialKit, which answers the pending authorize.
        AppSwitch::shared().setHandler(
            [](const std::string& url, const std::string&) { return SocialKit::shared().handleOpenURL(url); });
    }

    std::optional<AuthorizeResult> signIn()
    {
        // Stays empty when no answer arrives; the callers assert on that.
        std::optional<AuthorizeResult> answer;
        SocialKit::shared().authorize(
            SocialPlatform::WeChatSession, [&](const AuthorizeResult& result) { answer = result; });
        RunLoop::main().drain();
        RunLoop::main().drain();
        return answer;
    }
};

TEST_F(SocialKitTest, WeChatSignInAnswersFromTheSimulatedAccount)
{
    SocialAccount account { "o-open", "u-union", "住户", "https://example.com/a.png" };
    struct Case {
        bool installed;
        Outcome outcome;
        AuthorizeResult::Status status;
    };
    using Status = AuthorizeResult::Status;
    for (auto [installed, outcome, status] :
        { Case { true, Outcome::Success, Status::Success }, Case { true, Outcome::Cancel, Status::Cancelled },
            Case { true, Outcome::Failure, Status::Failed }, Case { false, Outcome::Success, Status::Failed } }) {
        SCOPED_TRACE(std::string(outcomeName(outcome)) + (installed ? "" : " without WeChat"));
        // Clears the sign-in left by the previous case, so account() reflects this case alone.
        SocialKit::shared().cancelAuthorize(SocialPlatform::WeChatSession);
        Settings::shared().set("wechat_installed", installed ? "true" : "false");
        SocialKit::shared().setSimulatedAccount(SocialKit::SimulatedAccount { outcome, account });
        auto answer = signIn();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, status);
        bool signedIn = status == Status::Success;
        // A failed or cancelled sign-in answers with an empty account, not the simulated one.
        EXPECT_EQ(answer->account, signedIn ? account : SocialAccount {});
        EXPECT_EQ(SocialKit::shared().account(SocialPlatform::WeChatSession).has_value(), signedIn);
    }
}

TEST_F(SocialKitTest, ReturnsThatNobodyAskedForSignNobodyIn)
{
    std::vector<std::string> returns;
    // Records the real return URL instead of handing it to SocialKit, so the test can replay it
    // and variants of it.
    AppSwitch::shared().setHandler([&](const std::string& url, const std::string&) {
        returns.push_back(url);
        return true;
    });
    std::optional<AuthorizeResult> answer;
    SocialKit::shared().authorize(
        SocialPlatform::WeChatSession, [&](const AuthorizeResult& result) { answer = result; });
    RunLoop::main().drain();
    ASSERT_EQ(returns.size(), 1u);
    auto real = returns[0];
    // The code and state that the simulated WeChat handed out for this request.
    auto code = Url::queryValue(real, "code");
    auto state = Url::queryValue(real, "state");
    ASSERT_TRUE(code && state);
    const std::string id = appId;

    // A wrong state is taken as handled, yet it answers nothing.
    EXPECT_TRUE(SocialKit::shared().handleOpenURL(id + "://oauth?code=" + *code + "&state=guess"));
    RunLoop::main().drain();
    EXPECT_FALSE(answer) << "a return with another request's state is ignored";

    // The right state with a code that was never issued settles the request as Failed.
    EXPECT_TRUE(SocialKit::shared().handleOpenURL(id + "://oauth?code=forged&state=" + *state));
    RunLoop::main().drain();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, AuthorizeResult::Status::Failed) << "a code the kit never handed out";

    // The real return arrives after the request is settled: it is handled, but it signs nobody in.
    EXPECT_TRUE(SocialKit::shared().handleOpenURL(real));
    RunLoop::main().drain();
    EXPECT_FALSE(SocialKit::shared().account(SocialPlatform::WeChatSession)) << "nothing waits for the late return";
    // A return for another app id is not SocialKit's to handle.
    EXPECT_FALSE(SocialKit::shared().handleOpenURL("wx0000000000000000://oauth?code=x&state=" + *state));
}

TEST_F(SocialKitTest, SecretsStayOutOfTheRecordAndSharesAreCopied)
{
    // Nothing recorded so far, including setWeChat, carries the secret as an argument.
    for (auto& call : SocialKit::shared().calls()) {
        for (auto& argument : call.arguments)
            EXPECT_EQ(argument.find("0123456789abcdef0123456789abcdef"), std::string::npos);
    }
    EXPECT_TRUE(SocialKit::shared().hasWeChatSecret());

    auto& data = SocialKit::shared().wechatSessionData();
    data = { 1, "https://example.com/pass.png", "https://example.com/pass.png", "标题", "欢迎" };
    std::optional<bool> shared;
    // postShare copies the data when called: changing the title afterwards does not change the
    // first share.
    SocialKit::shared().postShare(SocialPlatform::WeChatSession, [&](bool ok) { shared = ok; });
    data.title = "second";
    SocialKit::shared().postShare(SocialPlatform::WeChatSession);
    RunLoop::main().drain();
    EXPECT_EQ(shared, true);
    ASSERT_EQ(SocialKit::shared().shares().size(), 2u);
    EXPECT_EQ(SocialKit::shared().shares()[0].content.title, "标题");
    EXPECT_EQ(SocialKit::shared().shares()[1].content.title, "second");

    SocialKit::shared().cancelAuthorize(SocialPlatform::WeChatSession);
    // The platform is recorded by the name "wxsession".
    EXPECT_EQ(SocialKit::shared().calls().back(), (RecordedCall { "cancelAuthorize", { "wxsession" } }));
}

}
