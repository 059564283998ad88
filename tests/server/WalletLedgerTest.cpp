/*
 * Checks that every component reading the wallet ledger through the HTTP test server counts a line
 * as a payment only once its newline is written. SetUp points the web cashier, the WeChat Pay
 * service and the books at one ledger file, mounts their routes, and then runs the base fixture's
 * SetUp. TearDown clears the shared ledger setting and resets the shared simulated wallet. The
 * test writes each reader's line twice, first without and then with its newline, resets that
 * reader, and asks whether it sees the payment.
 */
#include "platform/foundation/Settings.h"
#include "platform/kits/SimulatedWallet.h"
#include "server/Books.h"
#include "server/WeChatPayService.h"
#include "server/WebCashierService.h"
#include "tests/server/OperatorTest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using operatorstub::WeChatPayService;
using operatorstub::WebCashierService;

constexpr const char* kAppId = "wx1234567890abcdef";
constexpr const char* kMchId = "1900000109";
constexpr const char* kApiKey = "k0k8j7l0j2p9q0t7z5m4conidvahdrap";

// Everyone who reads the wallet's ledger, over HTTP where the stand-in operator reads it for a request: the
// books (a notice of a trade), the web cashier (its page of a trade), WeChat Pay (a unified order of a paid
// trade, the wallet's report of a paid prepay id), and the simulated wallet itself (a trade it paid once).
class WalletLedgerTest : public OperatorTest {
protected:
    void SetUp() override
    {
        // The cashier reads its merchants from this seed file, and the checkout link built in the
        // test uses the same partner and key.
        writeFile(dataDir / "seed/web-cashier.xml",
            "<merchants><merchant><partner>2088000000000717</partner><key>cashier-key</key><name>物业服务中心</name>"
            "</merchant></merchants>");
        cashier = std::make_unique<WebCashierService>(dataDir);
        cashier->setWalletLedger(ledger);
        cashier->setNotices(false);
        cashier->install(server);
        weChatPay.addMerchant(kAppId, kMchId, kApiKey);
        weChatPay.setWalletLedger(ledger);
        weChatPay.install(server);
        books.setWalletLedger(ledger);
        // The books answer Alipay notices on this path, which the first reader posts to.
        server.handle(operatorstub::Books::kAlipayNotifyPath,
            [this](const operatorstub::RecordedRequest& request) { return books.alipayNotice(request); });
        OperatorTest::SetUp();
    }

    void TearDown() override
    {
        // Settings and SimulatedWallet are process-wide shared objects, so clearing them keeps one
        // test's ledger path and wallet state out of the next.
        foundation::Settings::shared().set("wallet_ledger", "");
        kits::SimulatedWallet::shared().reset();
        OperatorTest::TearDown();
    }

    std::string post(const std::string& path, const std::string& body, const char* type)
    {
        auto reply = client->Post(path, body, type);
        // A failed request gives an empty string, which no reader's check matches, so it reads as
        // seeing no payment.
        return reply ? reply->body : std::string();
    }

    // A signed unified order of trade S1; its reply.
    std::string unifiedOrder()
    {
        // std::map orders the fields by name, and the same map feeds both the body and the
        // signature.
        std::map<std::string, std::string> fields { { "appid", kAppId }, { "mch_id", kMchId }, { "nonce_str", "1" },
            { "trade_type", "APP" }, { "body", "物业" }, { "out_trade_no", "S1" }, { "total_fee", "2550" } };
        std::string body = "<xml>";
        for (auto& [name, value] : fields)
            body += "<" + name + ">" + value + "</" + name + ">";
        body += "<sign>" + WeChatPayService::sign(fields, kApiKey) + "</sign></xml>";
        return post("/pay/unifiedorder", body, "text/xml");
    }

    // weChatPay is declared before books because books is built from it, and members start in
    // declaration order.
    std::filesystem::path ledger { home.path() / "wallet.ledger" };
    WeChatPayService weChatPay { "/nonexistent" };
    operatorstub::Books books { weChatPay };
    std::unique_ptr<WebCashierService> cashier;
};

// The wallet appends a line as it pays: until its end is written the line is no payment, whoever reads it.
TEST_F(WalletLedgerTest, AHalfWrittenLastLineIsNoPaymentForAnyReader)
{
    // The first order must succeed so that order 0 exists, whose prepay id both WeChat readers put
    // in their lines.
    ASSERT_NE(unifiedOrder().find("<prepay_id>"), std::string::npos);
    auto prepayId = weChatPay.orders().at(0).prepayId;
    WebCashierService::Checkout checkout { "WEB1", "物业费", 500, "1001", "http://127.0.0.1:9/notify", "/back",
        "/cancel" };
    auto cashierPage = WebCashierService::checkoutLink({ "2088000000000717", "cashier-key", "物业服务中心" }, checkout);
    auto& wallet = kits::SimulatedWallet::shared();

    struct Reader {
        const char* name;
        std::string line; // a payment it reads
        std::function<void()> reset; // forgets what it read of the ledger before
        std::function<bool()> seesPayment;
    };
    // Each check is true only when its trade reads as paid: the books answer success, the cashier
    // page shows its already-paid text, a repeated order returns ORDERPAID, the report returns
    // SUCCESS, and the simulated wallet refuses to pay T2 again.
    std::vector<Reader> readers {
        { "the books, told of a trade", "alipay T1 12.00 payer=1001", [&] { books.setWalletLedger(ledger); },
            [&] {
                return post(std::string("/") + operatorstub::Books::kAlipayNotifyPath,
                           "out_trade_no=T1&trade_status=TRADE_SUCCESS&total_fee=12.00",
                           "application/x-www-form-urlencoded")
                    == "success";
            } },
        { "the web cashier's page of a trade", "alipay WEB1 5.00", [] {},
            [&] {
                httplib::Headers agent { { "User-Agent", "Mozilla/5.0;kvtios(1001,7)" } };
                auto page = client->Get(cashierPage, agent);
                return page && page->body.find("该订单已付款") != std::string::npos;
            } },
        { "WeChat Pay, asked for a trade again", "wechat " + prepayId, [] {},
            [&] { return unifiedOrder().find("ORDERPAID") != std::string::npos; } },
        { "WeChat Pay, told the wallet paid a prepay id", "wechat " + prepayId + " payer=1001", [] {},
            [&] {
                auto answer = post("/" + std::string(WeChatPayService::kWalletPaidPath),
                    "<xml><prepay_id>" + prepayId + "</prepay_id></xml>", "text/xml");
                return answer.find("<return_code><![CDATA[SUCCESS]]></return_code>") != std::string::npos;
            } },
        { "the simulated wallet, paying a trade once", "alipay T2 1.00",
            [&] {
                wallet.reset();
                wallet.setNotices(false);
                // The wallet is reset first and then pointed at the ledger through the shared
                // setting that TearDown clears.
                foundation::Settings::shared().set("wallet_ledger", ledger.string());
            },
            [&] {
                return wallet.pay(kits::SimulatedWallet::Platform::Alipay, "out_trade_no=\"T2\"&total_fee=\"1.00\"")
                    == kits::Outcome::Failure;
            } },
    };
    for (auto& reader : readers) {
        for (bool whole : { false, true }) {
            // Truncating replaces the whole ledger on each round, so a reader sees only its own
            // line.
            std::ofstream(ledger, std::ios::trunc) << reader.line << (whole ? "\n" : "");
            // The reset comes after the write, so a reader that kept what it read in the previous
            // round reads the new contents.
            reader.reset();
            EXPECT_EQ(reader.seesPayment(), whole)
                << reader.name << (whole ? ": a whole line is a payment" : ": a line without its end is none yet");
        }
    }
}

}
