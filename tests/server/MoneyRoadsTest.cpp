#include "app/XmlReader.h"
#include "server/CouponService.h"
#include "server/GoodsService.h"
#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"
#include "server/WeChatPayService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Random money roads of three residents against the demo operator over HTTP, with its store and the wallet's
// ledger in a temporary home, checking the books after every step. BRELLISK_BOOKS_SEED picks one walk and
// BRELLISK_BOOKS_STEPS makes it longer; a failure prints the seed and the steps that led to it.

namespace {

namespace fs = std::filesystem;
using operatorstub::OrderService;

const fs::path demoSeed = fs::path(__FILE__).parent_path() / "../../server/demo";
const std::vector<std::string> residents { "1001", "1100", "1200" };
constexpr const char* kWeChatAppId = "wx0000000000000000";
constexpr const char* kWeChatMerchant = "1900000109";
constexpr const char* kWeChatKey = "0demo0stand0in0merchant0api0key0";

std::string yuan(int64_t cents)
{
    char text[32];
    std::snprintf(
        text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
    return text;
}

int64_t cents(const std::string& text) { return operatorstub::StoreService::cents(text).value_or(-1); }

std::string field(const OrderService::Fields& fields, const std::string& key)
{
    auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

// The demo operator keeping its store in a file, as the demo runs it.
struct Operator {
    Operator(const fs::path& storeFile, const fs::path& uploads, const fs::path& ledger)
        : services(demoSeed)
    {
        services.module<OrderService>().setWalletLedger(ledger);
        server.setDataDirectory(demoSeed);
        server.setUploadDirectory(uploads);
        server.setRecording(false);
        services.install(server);
        started = server.start();
        store = operatorstub::OperatorStore::open(storeFile);
        if (store)
            server.restoreFrom(*store);
    }
    ~Operator() { server.stop(); }

    std::unique_ptr<httplib::Client> client() const
    {
        auto made = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        made->set_url_encode(false);
        return made;
    }
    OrderService& orders() { return services.module<OrderService>(); }

    operatorstub::OperatorServices services;
    operatorstub::StandInServer server;
    std::unique_ptr<operatorstub::OperatorStore> store;
    bool started { false };
};

using Form = std::vector<std::pair<std::string, std::string>>;

std::string post(httplib::Client& client, const std::string& path, const Form& form)
{
    std::string body;
    for (auto& [key, value] : form)
        body += (body.empty() ? "" : "&") + key + "=" + httplib::detail::encode_query_param(value);
    auto reply = client.Post("/" + path, body, "application/x-www-form-urlencoded");
    return reply && reply->status == 200 ? reply->body : std::string();
}

std::string firstOf(const std::string& xml, const std::string& element, const std::string& key)
{
    auto list = XmlReader::getArrayFromXML(xml, element);
    return list.empty() ? std::string() : list.front()[key];
}

class MoneyRoadsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (auto* text = std::getenv("BRELLISK_BOOKS_SEED"))
            seed = std::strtoull(text, nullptr, 10);
        if (auto* text = std::getenv("BRELLISK_BOOKS_STEPS"))
            steps = std::strtoul(text, nullptr, 10);
        random.seed(seed);
        start();
        for (auto& order : op->orders().orders())
            seeded.insert(field(order.fields, "orderId"));
        auto& coupons = op->services.module<operatorstub::CouponService>();
        for (auto& resident : residents) {
            for (auto& coupon : coupons.couponsOf(resident, "2"))
                usedAtStart[resident].insert(couponId(coupon));
        }
        for (auto& goods : op->services.module<operatorstub::GoodsService>().catalogue()) {
            if (goods.field("isPutGoods") == "1" && !goods.field("sellerId").empty()
                && cents(goods.field("goodsPrice")) > 0)
                shelf.push_back(goods);
        }
        ASSERT_FALSE(shelf.empty());
    }

    void start()
    {
        op.reset();
        op = std::make_unique<Operator>(home.path() / "operator.db", home.path() / "uploads", ledger);
        ASSERT_TRUE(op->started);
        client = op->client();
    }

    static std::string couponId(const operatorstub::CouponService::Fields& coupon)
    {
        for (auto& [key, value] : coupon) {
            if (key == "cpId")
                return value;
        }
        return {};
    }

    template<typename T>
    const T& pick(const std::vector<T>& from)
    {
        return from[below(from.size())];
    }
    size_t below(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random); }
    bool chance(int percent) { return below(100) < static_cast<size_t>(percent); }

    // The walk's orders of one resident that are open for payment.
    std::vector<OrderService::Order> openOrdersOf(const std::string& resident)
    {
        std::vector<OrderService::Order> open;
        for (auto& order : op->orders().orders()) {
            if (!seeded.count(field(order.fields, "orderId")) && order.owner == resident
                && field(order.fields, "ifPay") == "0" && field(order.fields, "state") != "已关闭")
                open.push_back(order);
        }
        return open;
    }

    // The steps of the walk. Each says what it did in the log.
    void submit(const std::string& resident)
    {
        auto& coupons = op->services.module<operatorstub::CouponService>();
        std::string mainNo = "M" + std::to_string(++serial);
        if (!mainNumbers.empty() && chance(15)) {
            // Another resident's number, or one's own again: the road that paid someone else's order.
            mainNo = pick(mainNumbers);
        }
        mainNumbers.push_back(mainNo);
        auto sellers = std::min<size_t>(1 + below(2), shelf.size());
        log("submit by " + resident + " under " + mainNo);
        for (size_t group = 0; group < sellers; ++group) {
            auto& first = pick(shelf);
            auto sellerId = first.field("sellerId");
            std::string goodsIds;
            int64_t goodsCents { 0 };
            std::vector<operatorstub::CouponService::OrderLine> lines;
            std::set<std::string> taken;
            auto lineCount = 1 + below(2);
            for (size_t line = 0; line < lineCount; ++line) {
                auto& goods = line == 0 ? first : pick(shelf);
                if (goods.field("sellerId") != sellerId || !taken.insert(goods.field("goodsId")).second)
                    continue;
                int64_t count = 1 + static_cast<int64_t>(below(3));
                auto price = cents(goods.field("goodsPrice"));
                // The first of its styles, as a line added from a list takes it.
                auto styles = goods.field("standardModel");
                auto entry = goods.field("goodsId") + ":" + std::to_string(count) + ":"
                    + styles.substr(0, styles.find(',')) + ":" + goods.field("goodsPrice");
                if (goods.field("specialOfferStatus") == "1" && chance(60)) {
                    entry += ":" + goods.field("specialOfferPrice");
                    goodsCents += cents(goods.field("specialOfferPrice")) + (count - 1) * price;
                } else {
                    goodsCents += count * price;
                }
                lines.push_back({ goods.field("goodsId"), price, count });
                goodsIds += (goodsIds.empty() ? "" : ",") + entry;
            }
            std::string couponIds;
            int64_t off { 0 };
            if (chance(40)) {
                auto usable = coupons.couponsOf(resident, "1");
                if (!usable.empty()) {
                    auto id = couponId(pick(usable));
                    auto worth = coupons.goodsOrderShares(resident, { id }, { sellerId, lines, goodsCents, 0 });
                    if (worth) {
                        couponIds = id;
                        off = worth->front();
                    }
                }
            }
            auto subNo = "S" + std::to_string(++serial);
            Form form { { "sellerId", sellerId }, { "couponsId", couponIds }, { "goodsIds", goodsIds },
                { "deliveryType", "全场包邮" }, { "content", "" }, { "userId", resident },
                { "userName", "r" + resident }, { "receiveName", "r" + resident },
                { "receiveTelphone", "138" + resident }, { "address", "阳光花园" }, { "payType", "0" },
                { "payMoney", yuan(goodsCents - off) }, { "projectId", "7" }, { "projectName", "阳光花园" },
                { "sendMoney", "0.00" }, { "mOrderNo", mainNo }, { "sOrderNo", subNo }, { "couponsMoney", yuan(off) },
                { "payClient", "2" }, { "rst", "x" } };
            auto reply = post(*client, operatorstub::OrderSubmitService::kSubmitPath, form);
            // A lost reply: the app sends the same sub-order again and must get the same order.
            if (chance(10)) {
                auto again = post(*client, operatorstub::OrderSubmitService::kSubmitPath, form);
                log("  sent again");
                check(firstOf(again, "list", "orderId") == firstOf(reply, "list", "orderId"),
                    "a repeat is the same order");
            }
            log("  " + subNo + " " + goodsIds + " coupons [" + couponIds + "] " + yuan(goodsCents - off) + " -> "
                + firstOf(reply, "list", "result") + " " + firstOf(reply, "list", "errorMsg"));
            if (firstOf(reply, "list", "result") == "1")
                accepted[firstOf(reply, "list", "orderId")] = resident;
        }
    }

    void submitOnTheOlderPage(const std::string& resident)
    {
        auto before = op->orders().orders().size();
        std::string goodsIds;
        int64_t total { 0 };
        std::set<std::string> named;
        auto lineCount = 1 + below(3);
        for (size_t line = 0; line < lineCount; ++line) {
            auto& goods = pick(shelf);
            if (!named.insert(goods.field("goodsId")).second)
                continue;
            int64_t count = 1 + static_cast<int64_t>(below(3));
            goodsIds += (goodsIds.empty() ? "" : ",") + goods.field("goodsId") + ":" + goods.field("goodsPrice") + ":"
                + std::to_string(count);
            total += count * cents(goods.field("goodsPrice"));
        }
        auto orderId = "U" + std::to_string(++serial);
        auto reply = post(*client, operatorstub::StoreService::kUploadGoodsOrderPath,
            { { "orderId", orderId }, { "ownerid", resident }, { "address", "阳光花园" }, { "payment", "0" },
                { "linkName", "r" + resident }, { "linkTel", "138" }, { "moduleType", "2" },
                { "remarks", "请输入备注信息" }, { "goodsIds", goodsIds }, { "totalMoney", yuan(total) } });
        bool taken = reply.find("<string>1</string>") != std::string::npos;
        log("older page by " + resident + " " + goodsIds + " " + yuan(total) + " -> " + (taken ? "1" : "0"));
        if (!taken)
            return;
        auto after = op->orders().orders();
        check(after.size() == before + 1, "an order the older page sent is kept as an order");
        if (after.size() == before + 1)
            accepted[field(after.front().fields, "orderId")] = resident;
    }

    // The resident's wallet pays one of the resident's open trades, sometimes the wrong amount.
    void pay(const std::string& resident, bool weChat)
    {
        auto open = openOrdersOf(resident);
        if (open.empty())
            return;
        auto& order = pick(open);
        auto trade = !order.mainOrderNum.empty() && chance(70) ? order.mainOrderNum : field(order.fields, "orderNum");
        int64_t due { 0 };
        for (auto& each : openOrdersOf(resident)) {
            if (!each.service && (field(each.fields, "orderNum") == trade || each.mainOrderNum == trade))
                due += cents(field(each.fields, "money"));
        }
        if (order.service)
            due = cents(field(order.fields, "money"));
        if (chance(5))
            due += 1;
        if (due <= 0)
            return;
        std::ofstream file(ledger, std::ios::app);
        if (!weChat) {
            if (alipayPaid.insert(trade).second) {
                file << "alipay " << trade << " " << yuan(due) << "\n";
                payers["alipay " + trade] = resident;
            }
            log("alipay " + trade + " " + yuan(due) + " by " + resident);
            return;
        }
        std::map<std::string, std::string> fields { { "appid", kWeChatAppId }, { "mch_id", kWeChatMerchant },
            { "nonce_str", "n" + std::to_string(++serial) }, { "body", "栖邻汇" }, { "out_trade_no", trade },
            { "total_fee", std::to_string(due) }, { "trade_type", "APP" } };
        fields["sign"] = operatorstub::WeChatPayService::sign(fields, kWeChatKey);
        std::string xml = "<xml>";
        for (auto& [key, value] : fields)
            xml += "<" + key + ">" + value + "</" + key + ">";
        auto reply = client->Post("/pay/unifiedorder", xml + "</xml>", "text/xml");
        std::string prepay;
        if (reply) {
            auto at = reply->body.find("<prepay_id><![CDATA[");
            if (at != std::string::npos) {
                at += 20;
                prepay = reply->body.substr(at, reply->body.find(']', at) - at);
            }
        }
        log("wechat " + trade + " " + yuan(due) + " by " + resident + " prepay [" + prepay + "]");
        if (!prepay.empty() && weChatPaid.insert(prepay).second) {
            file << "wechat " << prepay << "\n";
            payers["wechat " + prepay] = resident;
        }
    }

    // The app tells the operator of a payment, by the main number or an order's own; sometimes twice at once.
    void notice(const std::string& resident)
    {
        auto open = openOrdersOf(resident);
        if (open.empty())
            return;
        auto& order = pick(open);
        if (order.service) {
            auto reply = post(*client, OrderService::kPayPath, { { "orderId", field(order.fields, "orderId") } });
            log("payOrder " + field(order.fields, "orderId") + " by " + resident + " -> " + reply.substr(0, 60));
            return;
        }
        auto number = !order.mainOrderNum.empty() && chance(70) ? order.mainOrderNum : field(order.fields, "orderNum");
        if (chance(20)) {
            std::vector<std::thread> senders;
            for (int i = 0; i < 2; ++i) {
                senders.emplace_back([&] {
                    auto own = op->client();
                    post(*own, OrderService::kPayByNumberPath, { { "orderNo", number } });
                });
            }
            for (auto& each : senders)
                each.join();
            log("payOrderByOrderNo " + number + " twice at once by " + resident);
            return;
        }
        auto reply = post(*client, OrderService::kPayByNumberPath, { { "orderNo", number } });
        log("payOrderByOrderNo " + number + " by " + resident + " -> " + firstOf(reply, "list", "result"));
    }

    void act(const std::string& resident, const char* path, const char* what)
    {
        std::vector<OrderService::Order> mine;
        for (auto& order : op->orders().orders()) {
            if (order.owner == resident && !seeded.count(field(order.fields, "orderId")))
                mine.push_back(order);
        }
        if (mine.empty())
            return;
        auto orderId = field(pick(mine).fields, "orderId");
        auto reply = post(*client, path, { { "orderId", orderId } });
        log(std::string(what) + " " + orderId + " by " + resident + " -> "
            + (reply.find("<string>1</string>") != std::string::npos ? "1" : "0"));
    }

    void addToCart(const std::string& resident)
    {
        auto& goods = pick(shelf);
        post(*client, "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
            { { "userId", resident }, { "projectId", "7" }, { "goodsId", goods.field("goodsId") }, { "goodsModel", "" },
                { "goodsNum", std::to_string(1 + below(3)) } });
        log("cart " + goods.field("goodsId") + " for " + resident);
    }

    void applyForAfterSale(const std::string& resident)
    {
        std::vector<OrderService::Order> paid;
        for (auto& order : op->orders().orders()) {
            if (order.owner == resident && !order.service && field(order.fields, "ifPay") != "0"
                && !seeded.count(field(order.fields, "orderId")))
                paid.push_back(order);
        }
        if (paid.empty())
            return;
        auto& order = pick(paid);
        post(*client, "kvtapp/rest/goodsModuleInfo/saveTbgAfterSale",
            { { "orderId", field(order.fields, "orderId") }, { "goodsId", "" }, { "userid", resident },
                { "sellerId", field(order.fields, "sellerId") }, { "afterSalesType", "2" }, { "afterSalesReason", "1" },
                { "refundAmount", field(order.fields, "money") }, { "details", "不要了" } });
        log("after-sale " + field(order.fields, "orderId") + " by " + resident);
    }

    void restart()
    {
        auto before = snapshot();
        start();
        log("restart");
        auto after = snapshot();
        check(before == after, "after a restart the store reads the same");
    }

    // What the books hold, as text that two runs can compare.
    std::string snapshot()
    {
        std::string text;
        for (auto& order : op->orders().orders()) {
            text += order.owner + "|" + order.mainOrderNum + "|";
            for (auto& [key, value] : order.fields) {
                if (key != "createDate")
                    text += key + "=" + value + ";";
            }
            text += "\n";
        }
        for (auto& payment : op->orders().payments()) {
            text += payment.platform + " " + payment.reference + " " + payment.tradeNo + " "
                + std::to_string(payment.cents.value_or(-1)) + (payment.duplicate ? " duplicate" : "");
            for (auto& id : payment.paidOrderIds)
                text += " " + id;
            text += "\n";
        }
        auto& coupons = op->services.module<operatorstub::CouponService>();
        for (auto& resident : residents) {
            for (auto* state : { "1", "2" }) {
                for (auto& coupon : coupons.couponsOf(resident, state))
                    text += resident + " coupon " + state + " " + couponId(coupon) + "\n";
            }
        }
        return text;
    }

    // The resident's list as my orders asks for it, answered by the handler itself: a list read changes nothing,
    // and the store need not keep thousands of them.
    std::set<std::string> listed(const std::string& resident, bool service)
    {
        std::set<std::string> ids;
        for (int page = 1;; ++page) {
            operatorstub::RecordedRequest request;
            request.method = "GET";
            request.params = { { "userId", resident }, { "pageNum", std::to_string(page) }, { "perSize", "100" } };
            if (service)
                request.params.insert(request.params.end(), { { "moduleType", "6" }, { "orderStatu", "0" } });
            else
                request.params.emplace_back("orderType", "0");
            auto list = XmlReader::getArrayFromXML(op->orders().listPage(request, service).body, "crmOrder");
            for (auto& order : list)
                ids.insert(order["orderId"]);
            if (list.size() < 100)
                return ids;
        }
    }

    void checkBooks()
    {
        auto orders = op->orders().orders();
        auto payments = op->orders().payments();
        std::map<std::string, const OrderService::Order*> byId;
        for (auto& order : orders)
            byId[field(order.fields, "orderId")] = &order;

        // A number, main or own, is one resident's.
        std::map<std::string, std::string> ownerOfNumber;
        for (auto& order : orders) {
            if (seeded.count(field(order.fields, "orderId")))
                continue;
            for (auto& number : { order.mainOrderNum, field(order.fields, "orderNum") }) {
                if (number.empty())
                    continue;
                auto [at, fresh] = ownerOfNumber.emplace(number, order.owner);
                check(fresh || at->second == order.owner, "number " + number + " is one resident's");
            }
        }

        std::map<std::string, int> paymentsOf;
        std::set<std::string> tradesPaid;
        int64_t taken { 0 };
        for (auto& payment : payments) {
            if (payment.paidOrderIds.empty())
                continue;
            check(!payment.duplicate, "a duplicate payment pays nothing");
            check(tradesPaid.insert(payment.tradeNo).second, "trade " + payment.tradeNo + " is paid once");
            int64_t due { 0 };
            auto payer = payers[payment.platform + " " + payment.reference];
            for (auto& id : payment.paidOrderIds) {
                ++paymentsOf[id];
                auto* order = byId[id];
                if (!order) {
                    check(false, "a payment pays an order that exists");
                    continue;
                }
                due += cents(field(order->fields, "money"));
                check(order->owner == payer, "order " + id + " is paid by its own resident, not " + payer);
                check(field(order->fields, "orderNum") == payment.tradeNo || order->mainOrderNum == payment.tradeNo,
                    "order " + id + " is paid by a payment of its own numbers");
            }
            check(!payment.cents || *payment.cents == due, "payment of " + payment.tradeNo + " took the orders' due");
            taken += payment.cents.value_or(due);
        }
        int64_t dues { 0 };
        for (auto& order : orders) {
            auto id = field(order.fields, "orderId");
            if (seeded.count(id) || field(order.fields, "ifPay") == "0")
                continue;
            auto money = cents(field(order.fields, "money"));
            dues += money;
            auto count = paymentsOf[id];
            check(count == 1 || (money == 0 && count == 0), "paid order " + id + " has exactly one payment");
        }
        check(taken == dues,
            "what the wallet took (" + yuan(taken) + ") is the dues of the paid orders (" + yuan(dues) + ")");

        // Every accepted order is in its resident's list and no one else's.
        for (auto& resident : residents) {
            auto goods = listed(resident, false);
            auto services = listed(resident, true);
            for (auto& [id, owner] : accepted) {
                auto* order = byId[id];
                bool service = order && order->service;
                bool shown = (service ? services : goods).count(id) > 0;
                check(shown == (owner == resident), "order " + id + " of " + owner + " in the list of " + resident);
            }
        }

        checkCouponsAndSpecials(orders);
    }

    void checkCouponsAndSpecials(const std::vector<OrderService::Order>& orders)
    {
        auto& coupons = op->services.module<operatorstub::CouponService>();
        for (auto& resident : residents) {
            // A coupon is spent exactly when it took money off a live order.
            std::set<std::string> spent;
            for (auto& coupon : coupons.couponsOf(resident, "2")) {
                if (!usedAtStart[resident].count(couponId(coupon)))
                    spent.insert(couponId(coupon));
            }
            std::set<std::string> working;
            for (auto& order : orders) {
                if (order.owner != resident || seeded.count(field(order.fields, "orderId"))
                    || field(order.fields, "state") == "已关闭" || cents(field(order.fields, "couponsMoney")) <= 0)
                    continue;
                for (auto& id : split(field(order.fields, "couponsId"), ','))
                    working.insert(id);
            }
            check(spent == working, "the coupons spent by " + resident + " are those that took money off live orders");
        }
        // A special is sold once per resident.
        std::map<std::string, int> specials;
        for (auto& sub : op->services.module<operatorstub::OrderSubmitService>().allSubOrders()) {
            auto order = op->orders().order(sub.orderId);
            if (!order || field(order->fields, "state") == "已关闭")
                continue;
            for (auto& [key, value] : sub.params) {
                if (key != "goodsIds")
                    continue;
                for (auto& entry : split(value, ',')) {
                    if (std::count(entry.begin(), entry.end(), ':') == 4)
                        ++specials[order->owner + " " + entry.substr(0, entry.find(':'))];
                }
            }
        }
        for (auto& [who, count] : specials)
            check(count <= 1, "a special is sold once per resident: " + who);
    }

    void log(const std::string& line) { walk.push_back(line); }

    void check(bool holds, const std::string& what)
    {
        if (holds || failed)
            return;
        failed = true;
        std::string replay;
        for (auto& line : walk)
            replay += "  " + line + "\n";
        ADD_FAILURE() << "the books broke: " << what << "\nreplay with BRELLISK_BOOKS_SEED=" << seed
                      << " BRELLISK_BOOKS_STEPS=" << steps << "; the steps:\n"
                      << replay;
    }

    void walkTheRoads()
    {
        for (size_t step = 0; step < steps && !failed; ++step) {
            auto& resident = pick(residents);
            walk.push_back("step " + std::to_string(step) + ":");
            auto road = below(100);
            if (road < 25)
                submit(resident);
            else if (road < 32)
                submitOnTheOlderPage(resident);
            else if (road < 45)
                pay(resident, false);
            else if (road < 55)
                pay(resident, true);
            else if (road < 75)
                notice(resident);
            else if (road < 81)
                act(resident, OrderService::kCancelPath, "cancel");
            else if (road < 84)
                act(resident, OrderService::kConfirmPath, "confirm");
            else if (road < 88)
                applyForAfterSale(resident);
            else if (road < 97)
                addToCart(resident);
            else
                restart();
            checkBooks();
        }
    }

    testsupport::TestHome home;
    fs::path ledger { home.path() / "wallet.ledger" };
    uint64_t seed { 20261214 };
    size_t steps { 800 };
    std::mt19937_64 random;
    std::unique_ptr<Operator> op;
    std::unique_ptr<httplib::Client> client;
    std::set<std::string> seeded;
    std::map<std::string, std::set<std::string>> usedAtStart;
    std::vector<operatorstub::GoodsService::Goods> shelf;
    std::vector<std::string> mainNumbers;
    std::map<std::string, std::string> accepted; // order id -> its resident
    std::map<std::string, std::string> payers; // ledger line -> the resident whose wallet paid it
    std::set<std::string> alipayPaid, weChatPaid;
    std::vector<std::string> walk;
    int serial { 0 };
    bool failed { false };
};

TEST_F(MoneyRoadsTest, TheBooksHoldOnRandomRoads)
{
    walkTheRoads();
    // A walk whose submissions were all refused would check nothing: the roads must reach orders and payments.
    auto orders = op->orders().orders();
    auto paid = std::count_if(orders.begin(), orders.end(), [&](auto& order) {
        return !seeded.count(field(order.fields, "orderId")) && field(order.fields, "ifPay") == "1";
    });
    EXPECT_GE(accepted.size(), steps / 20) << "orders accepted on the walk of seed " << seed;
    EXPECT_GE(paid, static_cast<long>(steps / 50)) << "orders paid on the walk of seed " << seed;
}

}
