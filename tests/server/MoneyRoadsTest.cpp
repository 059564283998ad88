#include "app/XmlReader.h"
#include "server/AfterSaleService.h"
#include "server/Books.h"
#include "server/ChargeRecordService.h"
#include "server/CouponService.h"
#include "server/GoodsService.h"
#include "server/GroupBuyService.h"
#include "server/HomeServicesService.h"
#include "server/OperatorServices.h"
#include "server/OperatorStore.h"
#include "server/OperatorWebPagesService.h"
#include "server/OrderDetailService.h"
#include "server/OrderService.h"
#include "server/OrderSubmitService.h"
#include "server/PlatformNotices.h"
#include "server/RequestContext.h"
#include "server/ServiceBookingService.h"
#include "server/StandInServer.h"
#include "server/StoreService.h"
#include "server/WeChatPayService.h"
#include "server/WebCashierService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

// Random money roads of three residents against the demo operator over HTTP, with its store and the wallet's
// ledger in a temporary home, checking the books after every step. The roads: goods orders (coupons, cash on
// delivery, two residents racing under one number), group-buys and their tickets, service bookings with their
// coupons and "payOrder", property bills and prepayments, the property bills' web pages and the wallet's web
// cashier (tampered and cancelled orders among them), coupon codes, wallet payments (wrong amounts, second
// payments of a paid trade, two homes paying one trade at once, the app killed right after its wallet paid) and
// the wallet's own notices, the payment platforms' notices of every ledger line, the app's notices, cancellations,
// receipts, after-sales of whole orders, of one line and of group-buy tickets, and their answers, restarts. What a
// coupon takes off is worked out here from its own terms, never asked of the operator. The test walks a few fixed
// seeds; BRELLISK_BOOKS_SEED picks one walk instead, BRELLISK_BOOKS_STEPS makes each walk longer and
// BRELLISK_BOOKS_FRESH=N adds N walks with fresh seeds; BRELLISK_BOOKS_OFFICE=1 or 0 puts the sellers' office
// (shipping, after-sale answers) to work in every walk or in none; BRELLISK_BOOKS_TRACE prints the steps of every
// walk. A failure prints the seed and the steps that led to it, and the run ends by naming every seed that failed.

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

// What paying a goods order announces: one cash voucher of ¥5.
constexpr const char* kWalkVouchers = R"([{"couponsNum":1,"price":5}])";

// The sellers' office and the web shop of the home services change the operator's books by requests of their own,
// which the walk sends to these paths so that the store keeps them and a restart replays them in their place.
constexpr const char* kOfficeShipPath = "walk/office/ship";
constexpr const char* kOfficeAnswerPath = "walk/office/answer";
constexpr const char* kHomeServiceOrderPath = "walk/homeServices/order";

// The demo operator keeping its store in a file, as the demo runs it. Every request it answers sees the instant
// and the random seed the walk gives it, so that a walk answers the same way every time.
struct Operator {
    Operator(const fs::path& storeFile, const fs::path& uploads, const fs::path& ledger,
        operatorstub::StandInServer::LiveContext live, int port)
        : services(demoSeed)
    {
        setUp(services, ledger);
        server.setDataDirectory(demoSeed);
        server.setUploadDirectory(uploads);
        server.setRecording(false);
        server.setLiveContext(std::move(live));
        services.install(server);
        installOffice();
        // Made again from the store when it could not keep a change, the modules are set up as these were, and the
        // payment platforms, which are not the operator, remember what they heard. The modules replaced stay until
        // the walk's step ends, since the walk may hold one of them.
        server.setRebuild([this, ledger] {
            auto heard = services.module<operatorstub::PlatformNotices>().taken();
            auto replaced = services.rebuild();
            setUp(services, ledger);
            services.module<operatorstub::WeChatPayService>().setNoticeRetryWait(std::chrono::milliseconds(1));
            services.module<operatorstub::PlatformNotices>().markTaken(heard);
            services.install(server);
            std::lock_guard lock(retiredMutex);
            retired.push_back(replaced);
            return replaced;
        });
        started = server.start(port);
        store = operatorstub::OperatorStore::open(storeFile);
        if (store)
            server.restoreFrom(*store);
    }
    ~Operator() { server.stop(); }

    static void setUp(operatorstub::OperatorServices& modules, const fs::path& ledger)
    {
        modules.module<OrderService>().setWalletLedger(ledger);
        modules.module<operatorstub::OrderSubmitService>().setGiftCoupons(kWalkVouchers);
        modules.module<operatorstub::WeChatPayService>().setWalletLedger(ledger);
        // The payment platforms tell the operator of every payment in the ledger when the walk lets them.
        modules.module<operatorstub::PlatformNotices>().setWalletLedger(ledger);
        modules.module<operatorstub::PlatformNotices>().setNoticeRetryWait(std::chrono::milliseconds(1));
        // The web cashier writes to the same ledger; its notices stay off while the store is replayed (a
        // replayed payment is not told again), and the walk turns them on and off as it goes.
        auto& cashier = modules.module<operatorstub::WebCashierService>();
        cashier.setWalletLedger(ledger);
        cashier.setNotices(false);
        cashier.setOutcome(operatorstub::WebCashierService::Outcome::Success);
    }

    // How many times the modules were made again; those replaced go.
    size_t dropReplaced()
    {
        std::vector<std::shared_ptr<void>> replaced;
        {
            std::lock_guard lock(retiredMutex);
            replaced.swap(retired);
        }
        return replaced.size();
    }

    void installOffice()
    {
        auto answer = [](bool done) {
            operatorstub::Reply reply;
            reply.body = done ? "1" : "0";
            return reply;
        };
        server.handle(kOfficeShipPath, [this, answer](const operatorstub::RecordedRequest& request) {
            // The seller ships an order waiting to ship: it then waits for the resident to confirm receipt.
            return answer(orders().changeOrder(request.param("orderId").value_or(""), [](OrderService::Order& order) {
                order.fields["state"] = "待收货";
                order.fields["stateId"] = "3";
            }));
        });
        server.handle(kOfficeAnswerPath, [this, answer](const operatorstub::RecordedRequest& request) {
            return answer(
                services.module<operatorstub::AfterSaleService>().decide(request.param("afterSalesId").value_or(""),
                    request.param("approve") == std::optional<std::string>("1")));
        });
        server.handle(kHomeServiceOrderPath, [this, answer](const operatorstub::RecordedRequest& request) {
            auto param = [&](const char* key) { return request.param(key).value_or(""); };
            services.module<operatorstub::HomeServicesService>().addOrder(
                { param("orderId"), param("orderNo"), param("money"), param("memberId"), param("goodsId") });
            return answer(true);
        });
    }

    std::unique_ptr<httplib::Client> client() const
    {
        auto made = std::make_unique<httplib::Client>("127.0.0.1", server.port());
        made->set_url_encode(false);
        // A change the store could not keep is answered once the modules were made again from the store, which
        // takes long on a long walk (and longer under the sanitizers): a client that gave up first would take a
        // change the operator kept for one it refused.
        made->set_read_timeout(std::chrono::seconds(120));
        made->set_write_timeout(std::chrono::seconds(120));
        return made;
    }
    OrderService& orders() { return services.module<OrderService>(); }

    // The walk's look into the modules: while one is held no change is made or taken back and no rebuild replaces
    // the modules (StandInServer::Inspection). Looks held at once by the walk are one. While it looks the walk sends
    // the operator no request and waits for none.
    class Look {
    public:
        explicit Look(Operator& op)
            : m_op(op)
        {
            if (m_op.looking == 0)
                m_held.emplace(m_op.server.inspection());
            ++m_op.looking;
        }
        ~Look() { --m_op.looking; }
        Look(const Look&) = delete;
        Look& operator=(const Look&) = delete;

    private:
        Operator& m_op;
        std::optional<operatorstub::StandInServer::Inspection> m_held;
    };
    // A module as the walk reads it, looked into for the expression that reads it.
    template<typename Module>
    struct Reading {
        Look look;
        Module* module;
        Module* operator->() const { return module; }
    };
    template<typename Module>
    Reading<Module> read()
    {
        return Reading<Module> { Look(*this), &services.module<Module>() };
    }
    // The module itself, to be used beside requests (waiting for its notices): found while no rebuild replaces the
    // modules; one replaced meanwhile stays until the walk's step ends.
    template<typename Module>
    Module& module()
    {
        Look look(*this);
        return services.module<Module>();
    }

    operatorstub::OperatorServices services;
    operatorstub::StandInServer server;
    std::unique_ptr<operatorstub::OperatorStore> store;
    bool started { false };
    std::mutex retiredMutex;
    std::vector<std::shared_ptr<void>> retired;
    size_t looking { 0 }; // the walk's looks held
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

// A coupon's own terms, read from its record.
std::string couponTerm(const operatorstub::CouponService::Fields& coupon, const std::string& key)
{
    for (auto& [name, value] : coupon) {
        if (name == key)
            return value;
    }
    return {};
}

std::string couponKindOf(const operatorstub::CouponService::Fields& coupon)
{
    auto kind = couponTerm(coupon, "ticketstype");
    return kind.empty() ? couponTerm(coupon, "cpType") : kind;
}

int64_t wholeOf(const std::string& text) { return cents(text) < 0 ? 0 : cents(text) / 100; }

// What one coupon takes off a goods order without delivery, worked out here from the coupon's terms as the order
// pages price it: a cash coupon ("1") its amount once the goods come to more than its threshold; a discount
// coupon ("2", "discount" percent paid) the rest of the goods, rounded to the cent, from its threshold on; a
// spend-and-save coupon ("3") its amount from its threshold on; a buy-N-get-M coupon ("4") M units of its goods'
// first line holding N + M; a welfare coupon ("5") its amount. Never more than the goods.
int64_t worthOfCoupon(const operatorstub::CouponService::Fields& coupon,
    const std::vector<operatorstub::CouponService::OrderLine>& lines, int64_t goods)
{
    auto kind = couponKindOf(coupon);
    auto amount = std::max<int64_t>(0, cents(couponTerm(coupon, "preferentialPrice")));
    auto thresholdText = couponTerm(coupon, "conditionsPrice");
    auto threshold = thresholdText.empty() ? 0 : cents(thresholdText);
    int64_t off { 0 };
    if (kind == "1") {
        off = goods > threshold ? amount : 0;
    } else if (kind == "2") {
        auto discount = couponTerm(coupon, "discount");
        if (!discount.empty() && goods >= threshold) {
            auto paidPercent = std::clamp<int64_t>(cents(discount), 0, 10000);
            off = (goods * (10000 - paidPercent) + 5000) / 10000;
        }
    } else if (kind == "3") {
        off = !thresholdText.empty() && goods >= threshold ? amount : 0;
    } else if (kind == "4") {
        auto buy = wholeOf(couponTerm(coupon, "buyNumber"));
        auto given = wholeOf(couponTerm(coupon, "givenNumber"));
        for (auto& line : lines) {
            if (line.goodsId == couponTerm(coupon, "supportGoodsIds") && line.count - buy >= given) {
                off = given * line.unitCents;
                break;
            }
        }
    } else if (kind == "5") {
        off = amount;
    }
    return std::clamp<int64_t>(off, 0, goods);
}

// What one coupon takes off a booking of a service at its price, as the booking form prices it: alone, a cash
// coupon its amount once the price reaches its threshold, a buy-N-get-M coupon nothing, any other kind as off goods
// of that price; several coupons each their amount. Each takes at most what the ones before it left.
std::vector<int64_t> bookingWorths(const std::vector<operatorstub::CouponService::Fields>& named, int64_t price)
{
    std::vector<int64_t> shares;
    auto left = price;
    for (auto& coupon : named) {
        auto amount = std::max<int64_t>(0, cents(couponTerm(coupon, "preferentialPrice")));
        auto kind = couponKindOf(coupon);
        int64_t off { 0 };
        if (named.size() > 1)
            off = amount;
        else if (kind == "1")
            off = price >= std::max<int64_t>(0, cents(couponTerm(coupon, "conditionsPrice"))) ? amount : 0;
        else if (kind != "4")
            off = worthOfCoupon(coupon, {}, price);
        auto share = std::clamp<int64_t>(off, 0, left);
        left -= share;
        shares.push_back(share);
    }
    return shares;
}

// The parts of a text between separators, empty ones kept.
std::vector<std::string> walkFieldsOf(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
        parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

// A goods line as ordered: its goods, its unit price at the catalogue price and its units.
struct WalkLine {
    int64_t unitCents { 0 };
    int64_t units { 0 };
    std::string goodsId;
};

// The most a refund of `units` units of one line of a goods order may be, worked out from the order: what the
// goods were paid (never more than their listed cost) is shared among the lines in proportion to their listed
// cost, each share rounded down to the cent and the cents left over given one each to the lines with the largest
// rest, earlier lines first; some of a line's units stand for their part of its share, rounded down. A form
// that names the units but not the line is bound by the most any line holding that many units allows.
int64_t walkLineRefundBound(
    const std::vector<WalkLine>& lines, int64_t paid, int64_t units, const std::string& goodsId = {})
{
    int64_t listed { 0 };
    for (auto& line : lines)
        listed += line.unitCents * line.units;
    auto goods = std::min(paid, listed);
    if (listed <= 0 || goods <= 0 || units <= 0)
        return 0;
    std::vector<int64_t> shares, rests;
    int64_t given { 0 };
    for (auto& line : lines) {
        auto cost = line.unitCents * line.units;
        shares.push_back(goods * cost / listed);
        rests.push_back(goods * cost % listed);
        given += shares.back();
    }
    for (; given < goods; ++given) {
        auto largest = std::max_element(rests.begin(), rests.end()) - rests.begin();
        if (rests[static_cast<size_t>(largest)] <= 0)
            break;
        ++shares[static_cast<size_t>(largest)];
        rests[static_cast<size_t>(largest)] = -1;
    }
    int64_t bound { 0 };
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].units >= units && (goodsId.empty() || lines[i].goodsId == goodsId))
            bound = std::max(bound, shares[i] * units / lines[i].units);
    }
    return bound;
}

// The tickets of a group-buy order as its "gbTickets" text lists them: each ticket's id and status.
std::vector<std::pair<std::string, std::string>> walkTicketsOf(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> tickets;
    auto valueAfter = [&](const std::string& key, size_t from, size_t to) {
        auto at = text.find("\"" + key + "\":\"", from);
        if (at == std::string::npos || at > to)
            return std::string();
        at += key.size() + 4;
        return text.substr(at, text.find('"', at) - at);
    };
    for (auto open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        auto close = text.find('}', open);
        tickets.emplace_back(valueAfter("ticketId", open, close), valueAfter("ticketStatus", open, close));
    }
    return tickets;
}

// The address of a web page's link with the text, entities decoded; empty when there is none.
std::string walkHrefOf(const std::string& body, const std::string& text)
{
    std::smatch found;
    if (!std::regex_search(body, found, std::regex("<a href=\"([^\"]*)\">" + text)))
        return {};
    return std::regex_replace(found[1].str(), std::regex("&amp;"), "&");
}

// The serial numbers of the web bill pages that a page names.
std::set<std::string> walkWebSerialsIn(const std::string& body)
{
    std::set<std::string> serials;
    static const std::regex serial("WEB[0-9]+");
    for (auto at = std::sregex_iterator(body.begin(), body.end(), serial); at != std::sregex_iterator(); ++at)
        serials.insert(at->str());
    return serials;
}

class BooksWalk {
public:
    // With the office at work the sellers ship orders and answer after-sales.
    BooksWalk(uint64_t walkSeed, size_t walkSteps, bool office)
        : seed(walkSeed)
        , steps(walkSteps)
        , officeAtWork(office)
    {
        random.seed(seed);
        events.seed(seed ^ 0xF011F011F011F011ULL);
        operatorstub::RequestContext::Scope scope(instant(), seed);
        start();
        if (!op || !op->started)
            return;
        for (auto& order : op->read<OrderService>()->orders())
            seeded.insert(field(order.fields, "orderId"));
        for (auto& resident : residents) {
            for (auto& coupon : op->read<operatorstub::CouponService>()->couponsOf(resident, "2"))
                usedAtStart[resident].insert(couponId(coupon));
        }
        for (auto& goods : op->read<operatorstub::GoodsService>()->catalogue()) {
            if (goods.field("isPutGoods") == "1" && !goods.field("sellerId").empty()
                && cents(goods.field("goodsPrice")) > 0)
                shelf.push_back(goods);
        }
        for (auto* id : { "T2001", "T2002", "T2003", "T2004" }) {
            if (auto deal = op->read<operatorstub::GroupBuyService>()->deal(id))
                deals.push_back(*deal);
        }
        for (auto* id : { "B7-3-1202", "B7-5-0303" }) {
            if (auto building = op->read<operatorstub::ChargeRecordService>()->building(id)) {
                for (auto& bill : building->bills) {
                    if (bill.billType != "1")
                        billsUnpaidAtStart[std::string(id) + "|" + bill.receivableId] = cents(bill.receivable);
                }
                prepaidAtStart[id] = prepaidOf(*building);
            }
        }
        ready = !shelf.empty() && !deals.empty();
    }

    // Walks the steps; false when the books broke or the walk could not start.
    bool run()
    {
        if (!ready) {
            ADD_FAILURE() << "the walk of seed " << seed << " could not start its operator with its goods";
            return false;
        }
        walkTheRoads();
        if (std::getenv("BRELLISK_BOOKS_TRACE")) {
            for (auto& line : walk)
                std::printf("  %s\n", line.c_str());
        }
        if (failed)
            return false;
        // A walk whose submissions were all refused would check nothing: the roads must reach orders and payments.
        auto orders = op->read<OrderService>()->orders();
        auto paid = std::count_if(orders.begin(), orders.end(), [&](auto& order) {
            return !seeded.count(field(order.fields, "orderId")) && field(order.fields, "ifPay") == "1";
        });
        auto paidOf = [&](auto kind) {
            return std::count_if(orders.begin(), orders.end(), [&](auto& order) {
                return !seeded.count(field(order.fields, "orderId")) && field(order.fields, "ifPay") == "1"
                    && kind(order);
            });
        };
        std::printf("books walk %llu: %zu orders accepted, %ld paid (%ld service, %ld group-buy), %zu second "
                    "payments, %zu after-sales (%zu answered), %zu receipts confirmed, %zu of %zu bills confirmed\n",
            static_cast<unsigned long long>(seed), accepted.size(), static_cast<long>(paid),
            static_cast<long>(paidOf([](auto& order) { return order.service; })),
            static_cast<long>(paidOf([](auto& order) { return order.groupBuy; })), duplicatesPaid, applied, answered,
            confirmed, billsConfirmed(), billTrades.size());
        std::printf("  %zu line after-sales, %zu ticket refunds, %zu bookings with coupons, %zu prepayments tried\n",
            lineAfterSales, ticketRefunds, bookingsWithCoupons, prepaymentsTried);
        size_t settled { 0 };
        for (auto& [serial, due] : webDues)
            settled += webSettled(serial) ? 1 : 0;
        std::printf("  %zu web bill pages opened, %zu serials, %zu paid at the cashier, %zu settled\n", webPagesOpened,
            webDues.size(), webCashierPaid, settled);
        EXPECT_GE(webPagesOpened, steps / 100) << "web bill pages opened on the walk of seed " << seed;
        EXPECT_GE(accepted.size(), steps / 20) << "orders accepted on the walk of seed " << seed;
        EXPECT_GE(paid, static_cast<long>(steps / 50)) << "orders paid on the walk of seed " << seed;
        EXPECT_GE(duplicatesPaid, steps / 300) << "second payments of paid trades on the walk of seed " << seed;
        return accepted.size() >= steps / 20 && paid >= static_cast<long>(steps / 50) && duplicatesPaid >= steps / 300;
    }

    // The roads and their turns that the walk is meant to reach, in the order the run prints them.
    static std::vector<std::string> reachable()
    {
        std::vector<std::string> names;
        for (auto& road : roads())
            names.emplace_back(road.name);
        for (auto* turn : { "two residents racing under one number", "WeChat Pay's notice",
                 "the wallet's notice of its amount", "the wallet's notice of another amount", "the cashier's notice",
                 "a second order of the same due under a paid trade", "a home-service order",
                 "a home-service order under another resident's number", "a home-service order paid",
                 "another resident's number paid by this resident's wallet",
                 "a resident's wallet paying another resident's open trade", "who is owed a second payment back",
                 "restart with the office at work", "restart with bill records, tickets and after-sales",
                 "confirmed records landing on their house", "an older page's line with a fourth field",
                 "an older page's order paid by a wallet", "a wallet's 'paid already' asked of the operator",
                 "a wallet's 'paid already' said paid", "a payment whose app was killed after the wallet",
                 "two homes paying one trade by Alipay", "two homes paying one trade by WeChat",
                 "the platforms' notice", "the store full", "a change the store did not keep, taken back",
                 "the operator killed", "a second payment while the store is full",
                 "the modules made again, then the operator killed", "a service order told from its page" })
            names.emplace_back(turn);
        return names;
    }
    // How many steps reached each road or turn.
    size_t reachedBy(const std::string& name) const
    {
        auto found = reached.find(name);
        return found == reached.end() ? 0 : found->second;
    }
    // The steps as the walk logged them, and what the books held at its end.
    const std::vector<std::string>& stepsTaken() const { return walk; }
    std::string booksAtTheEnd() { return op && op->started ? snapshot() : std::string(); }
    // Without the checks after every step: the walk takes the same steps, faster.
    void setChecking(bool on) { checking = on; }
    // Once in so many steps a request the walk does not choose comes in as well, from a client of its own, as a
    // notice told again or a page's reader does: the walk must go the same way.
    void setStrayRequests(size_t every) { strayEvery = every; }

private:
    // The walk's clock: a fixed morning, one second further at every step.
    std::chrono::system_clock::time_point instant() const
    {
        return std::chrono::system_clock::time_point(std::chrono::seconds(kWalkMorning + clockStep.load()));
    }

    // What each request the operator answers sees: the walk's instant, and random bits drawn from what the walk
    // decides: its seed, its step, the request's method and path, and how many requests of that path the step saw
    // before it. Never from the order in which all requests arrive: the notices the platforms tell from their own
    // threads, a notice told twice after a restart, racing requests and readers would shift everyone's bits. (Not
    // from the whole body either: what names the operator's address, and the signatures over it, differ with the
    // port each walk's operator is given.) Only requests of one path race, and those draw no random bits.
    std::pair<std::chrono::system_clock::time_point, uint64_t> liveContext(const operatorstub::RecordedRequest& request)
    {
        auto mix = [](uint64_t z) {
            z += 0x9E3779B97F4A7C15ULL;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            return z ^ (z >> 31);
        };
        uint64_t road { 0xCBF29CE484222325ULL }; // FNV-1a over the method and the path
        for (unsigned char byte : request.method + " " + request.path)
            road = (road ^ byte) * 0x100000001B3ULL;
        size_t step = clockStep.load();
        size_t nth { 0 };
        {
            std::lock_guard lock(roadsMutex);
            if (step != roadsStep) {
                roadsSeen.clear();
                roadsStep = step;
            }
            nth = ++roadsSeen[road];
        }
        return { instant(), mix(mix(mix(mix(seed) ^ step) ^ road) ^ nth) };
    }

    // The operator starts, or starts again on the port it had, which the notify addresses it holds name. Killed, it
    // leaves its store as the disk holds it at that instant, its log not folded into the file, and the next start
    // comes back from that.
    void start(bool killed = false)
    {
        // The payment platforms are not the operator: what they heard taken before it started again they remember.
        std::set<size_t> platformsHeard;
        if (op)
            platformsHeard = op->read<operatorstub::PlatformNotices>()->taken();
        client.reset();
        auto storeFile = home.path() / "operator.db";
        const std::vector<std::string> files { "", "-wal" };
        if (op && killed) {
            // Nothing is answered from here on, so nothing more is written.
            op->server.stop();
            for (auto& suffix : files) {
                std::error_code error;
                fs::copy_file(storeFile.string() + suffix, home.path() / ("killed" + suffix),
                    fs::copy_options::overwrite_existing, error);
                if (error)
                    fs::remove(home.path() / ("killed" + suffix), error);
            }
        }
        op.reset();
        madeAgain = false;
        if (killed) {
            fs::remove(storeFile.string() + "-shm");
            for (auto& suffix : files) {
                std::error_code error;
                fs::remove(storeFile.string() + suffix, error);
                if (fs::exists(home.path() / ("killed" + suffix)))
                    fs::rename(home.path() / ("killed" + suffix), storeFile.string() + suffix);
            }
        }
        op = std::make_unique<Operator>(
            home.path() / "operator.db", home.path() / "uploads", ledger,
            [this](const operatorstub::RecordedRequest& request) { return liveContext(request); }, port);
        if (!op->started) {
            check(false, "the operator starts");
            return;
        }
        port = op->server.port();
        ++starts;
        op->read<operatorstub::WeChatPayService>()->setNoticeRetryWait(std::chrono::milliseconds(1));
        op->read<operatorstub::PlatformNotices>()->markTaken(platformsHeard);
        client = op->client();
        if (fullSteps > 0)
            fillTheStore();
        // The replay tells nobody of the payments it replays: the merchant heard of them the first time.
        check(op->read<operatorstub::WeChatPayService>()->pendingNotices() == 0,
            "a restart tells nobody of the WeChat payments it replays");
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
        for (auto& order : op->read<OrderService>()->orders()) {
            if (!seeded.count(field(order.fields, "orderId")) && order.owner == resident
                && field(order.fields, "ifPay") == "0" && field(order.fields, "state") != "已关闭")
                open.push_back(order);
        }
        return open;
    }

    // The steps of the walk. Each says what it did in the log.
    // A sub-order made ready to send, and what the walk expects of it.
    struct Submission {
        std::string resident, subNo, goodsIds, couponIds, mustRefuse;
        Form form;
        int64_t off { 0 }, goodsCents { 0 };
    };

    // A submission of one or two sellers' goods under one main number. With held, the sub-orders are made ready
    // and left there to send, else they are sent at once.
    void submit(const std::string& resident, std::string mainNo = {}, std::vector<Submission>* held = nullptr)
    {
        if (mainNo.empty()) {
            mainNo = "M" + std::to_string(++serial);
            if (!mainNumbers.empty() && chance(15)) {
                // Another resident's number, or one's own again: the road that paid someone else's order.
                mainNo = pick(mainNumbers);
            }
        }
        mainNumbers.push_back(mainNo);
        auto sellers = std::min<size_t>(1 + below(2), shelf.size());
        // Cash on delivery now and then: the orders wait to ship, and are paid when received.
        std::string payType = chance(15) ? "1" : "0";
        log("submit by " + resident + " under " + mainNo + (payType == "1" ? ", cash on delivery" : ""));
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
            // The coupons named, and what they take off by their own terms; a claim the operator must refuse
            // when the coupons are another seller's, spent already, or claimed at a worth they do not have.
            std::string couponIds;
            int64_t off { 0 };
            std::string mustRefuse;
            if (chance(40)) {
                auto usable = op->read<operatorstub::CouponService>()->couponsOf(resident, "1");
                std::vector<operatorstub::CouponService::Fields> welfare;
                for (auto& coupon : usable) {
                    if (couponKindOf(coupon) == "5")
                        welfare.push_back(coupon);
                }
                std::vector<operatorstub::CouponService::Fields> named;
                if (welfare.size() >= 2 && chance(25)) {
                    // Welfare coupons combine: each takes its amount off what the ones before it left.
                    auto first = below(welfare.size());
                    auto second = (first + 1 + below(welfare.size() - 1)) % welfare.size();
                    named = { welfare[first], welfare[second] };
                } else if (!usable.empty()) {
                    named = { pick(usable) };
                }
                int64_t left = goodsCents;
                for (auto& coupon : named) {
                    auto issuer = couponTerm(coupon, "sellerId");
                    if (!issuer.empty() && issuer != sellerId)
                        mustRefuse = "a coupon of another seller";
                    auto share = std::min(worthOfCoupon(coupon, lines, goodsCents), left);
                    left -= share;
                    off += share;
                    couponIds += (couponIds.empty() ? "" : ",") + couponId(coupon);
                }
                if (!named.empty() && chance(10)) {
                    // A claim of twice the worth, or of a worth where there is none.
                    off = off > 0 ? 2 * off : 100;
                    if (off <= goodsCents)
                        mustRefuse = "a coupon claimed at a worth it does not have";
                    else
                        off = goodsCents - left;
                }
            } else if (chance(5)) {
                // A coupon spent already, on this walk or before it.
                auto spentOnes = op->read<operatorstub::CouponService>()->couponsOf(resident, "2");
                if (!spentOnes.empty()) {
                    auto& coupon = pick(spentOnes);
                    couponIds = couponId(coupon);
                    off = worthOfCoupon(coupon, lines, goodsCents);
                    if (off > 0)
                        mustRefuse = "a coupon spent already";
                }
            }
            auto subNo = "S" + std::to_string(++serial);
            // Cash on delivery now and then: the order waits to ship, and the wallet never pays it.
            Form form { { "sellerId", sellerId }, { "couponsId", couponIds }, { "goodsIds", goodsIds },
                { "deliveryType", "全场包邮" }, { "content", "" }, { "userId", resident },
                { "userName", "r" + resident }, { "receiveName", "r" + resident },
                { "receiveTelphone", "138" + resident }, { "address", "阳光花园" }, { "payType", payType },
                { "payMoney", yuan(goodsCents - off) }, { "projectId", "7" }, { "projectName", "阳光花园" },
                { "sendMoney", "0.00" }, { "mOrderNo", mainNo }, { "sOrderNo", subNo }, { "couponsMoney", yuan(off) },
                { "payClient", "2" }, { "rst", "x" } };
            Submission made { resident, subNo, goodsIds, couponIds, mustRefuse, form, off, goodsCents };
            if (held) {
                held->push_back(made);
                continue;
            }
            auto reply = post(*client, operatorstub::OrderSubmitService::kSubmitPath, form);
            // A lost reply: the app sends the same sub-order again and must get the same order.
            if (chance(10)) {
                auto again = post(*client, operatorstub::OrderSubmitService::kSubmitPath, form);
                log("  sent again");
                check(firstOf(again, "list", "orderId") == firstOf(reply, "list", "orderId"),
                    "a repeat is the same order");
            }
            submitted(made, reply);
        }
    }

    void submitted(const Submission& made, const std::string& reply)
    {
        log("  " + made.resident + " " + made.subNo + " " + made.goodsIds + " coupons [" + made.couponIds + "] "
            + yuan(made.goodsCents - made.off) + " -> " + firstOf(reply, "list", "result") + " "
            + firstOf(reply, "list", "errorMsg"));
        auto result = firstOf(reply, "list", "result");
        check(result != "1" || made.mustRefuse.empty(), "an order with " + made.mustRefuse + " is refused");
        if (result == "1") {
            auto orderId = firstOf(reply, "list", "orderId");
            accepted[orderId] = made.resident;
            submissions[orderId] = made;
            worthOf[orderId] = made.off;
            goodsOf[orderId] = made.goodsCents;
            // Its lines at the catalogue price ("goodsId:count:style:price[:special]"), for refunds of a line.
            for (auto& entry : split(made.goodsIds, ',')) {
                auto parts = walkFieldsOf(entry, ':');
                if (parts.size() >= 4)
                    linesOf[orderId].push_back(
                        { cents(parts[3]), std::strtoll(parts[1].c_str(), nullptr, 10), parts[0] });
            }
        }
    }

    // Two residents submit at the same moment under one main number: the number becomes one resident's. The
    // seed picks the order in which their sub-orders reach the operator until one of them is accepted and holds
    // the number; the rest then go at once, each on a connection of its own, and the number alone decides them.
    void race()
    {
        auto first = below(residents.size());
        auto second = (first + 1 + below(residents.size() - 1)) % residents.size();
        auto mainNo = "M" + std::to_string(++serial);
        log("race of " + residents[first] + " and " + residents[second] + " under " + mainNo);
        std::vector<Submission> held[2];
        submit(residents[first], mainNo, &held[0]);
        submit(residents[second], mainNo, &held[1]);
        std::vector<std::pair<size_t, size_t>> arrivals; // side, sub-order
        size_t next[2] { 0, 0 };
        while (next[0] < held[0].size() || next[1] < held[1].size()) {
            size_t side = next[0] == held[0].size() ? 1 : next[1] == held[1].size() ? 0 : below(2);
            arrivals.emplace_back(side, next[side]++);
        }
        std::vector<std::string> replies[2] { std::vector<std::string>(held[0].size()),
            std::vector<std::string>(held[1].size()) };
        size_t sent { 0 };
        while (sent < arrivals.size()) {
            auto [side, i] = arrivals[sent++];
            replies[side][i] = post(*client, operatorstub::OrderSubmitService::kSubmitPath, held[side][i].form);
            if (firstOf(replies[side][i], "list", "result") == "1")
                break;
        }
        log("  " + std::to_string(sent) + " in turn, " + std::to_string(arrivals.size() - sent) + " at once");
        std::vector<std::thread> racers;
        for (auto at = sent; at < arrivals.size(); ++at) {
            racers.emplace_back([&, at] {
                auto [side, i] = arrivals[at];
                auto own = op->client();
                replies[side][i] = post(*own, operatorstub::OrderSubmitService::kSubmitPath, held[side][i].form);
            });
        }
        for (auto& each : racers)
            each.join();
        for (auto [side, i] : arrivals)
            submitted(held[side][i], replies[side][i]);
        if (arrivals.size() > sent)
            ++reached["two residents racing under one number"];
    }

    // The older order page: its lines at the catalogue price, for the amount it shows, three fields a line
    // ("id:price:count"). Now and then a line carries a fourth field (a special price), which the operator does
    // not know and must refuse.
    void submitOnTheOlderPage(const std::string& resident)
    {
        auto before = op->read<OrderService>()->orders().size();
        std::string goodsIds, mustRefuse;
        int64_t total { 0 };
        std::set<std::string> named;
        // Now and then the first line is a goods with a special offer, which few goods have.
        std::vector<operatorstub::GoodsService::Goods> offered;
        std::copy_if(shelf.begin(), shelf.end(), std::back_inserter(offered),
            [](auto& goods) { return goods.field("specialOfferStatus") == "1"; });
        auto lineCount = 1 + below(3);
        bool offerFirst = !offered.empty() && chance(40);
        for (size_t line = 0; line < lineCount; ++line) {
            auto& goods = line == 0 && offerFirst ? pick(offered) : pick(shelf);
            if (!named.insert(goods.field("goodsId")).second)
                continue;
            int64_t count = 1 + static_cast<int64_t>(below(3));
            goodsIds += (goodsIds.empty() ? "" : ",") + goods.field("goodsId") + ":" + goods.field("goodsPrice") + ":"
                + std::to_string(count);
            auto price = cents(goods.field("goodsPrice"));
            if (goods.field("specialOfferStatus") == "1" && chance(20)) {
                auto special = cents(goods.field("specialOfferPrice"));
                goodsIds += ":" + yuan(special);
                total += special + (count - 1) * price;
                mustRefuse = "a fourth field in a line";
            } else {
                total += count * price;
            }
        }
        auto orderId = "U" + std::to_string(++serial);
        auto reply = post(*client, operatorstub::StoreService::kUploadGoodsOrderPath,
            { { "orderId", orderId }, { "ownerid", resident }, { "address", "阳光花园" }, { "payment", "0" },
                { "linkName", "r" + resident }, { "linkTel", "138" }, { "moduleType", "2" },
                { "remarks", "请输入备注信息" }, { "goodsIds", goodsIds }, { "totalMoney", yuan(total) } });
        bool taken = reply.find("<string>1</string>") != std::string::npos;
        log("older page by " + resident + " " + goodsIds + " " + yuan(total) + " -> " + (taken ? "1" : "0"));
        check(!taken || mustRefuse.empty(), "an older page's order with " + mustRefuse + " is refused");
        if (!mustRefuse.empty())
            ++reached["an older page's line with a fourth field"];
        if (!taken)
            return;
        auto after = op->read<OrderService>()->orders();
        check(after.size() == before + 1, "an order the older page sent is kept as an order");
        if (after.size() != before + 1)
            return;
        auto made = field(after.front().fields, "orderId");
        accepted[made] = resident;
        olderDue[made] = total;
    }

    // A group-buy order of one deal, a few tickets at the deal's price.
    void buyGroupDeal(const std::string& resident)
    {
        auto& deal = pick(deals);
        auto unit = cents(deal.field("goodsActualPrice"));
        int64_t count = 1 + static_cast<int64_t>(below(3));
        auto total = unit * count;
        // A coupon now and then, worth what its terms give off the tickets.
        std::string couponIds, mustRefuse;
        int64_t off { 0 };
        if (chance(40)) {
            auto usable = op->read<operatorstub::CouponService>()->couponsOf(resident, "1");
            std::vector<operatorstub::CouponService::Fields> named;
            if (usable.size() >= 2 && chance(30)) {
                // Two coupons: each takes off what it is worth of what the one before it left.
                auto first = below(usable.size());
                named = { usable[first], usable[(first + 1 + below(usable.size() - 1)) % usable.size()] };
            } else if (!usable.empty()) {
                named = { pick(usable) };
            }
            for (auto& coupon : named) {
                couponIds += (couponIds.empty() ? "" : ",") + couponId(coupon);
                off += std::min(worthOfCoupon(coupon, { { deal.field("goodsId"), unit, count } }, total), total - off);
                auto issuer = couponTerm(coupon, "sellerId");
                if (!issuer.empty() && issuer != deal.field("sellerId"))
                    mustRefuse = "a coupon of another seller";
            }
            if (!named.empty()) {
                if (chance(10) && 2 * off <= total && off > 0) {
                    off *= 2;
                    mustRefuse = "a coupon claimed at a worth it does not have";
                }
            }
        }
        auto reply = post(*client, "kvtapp/rest/goodsModuleInfo/uploadGoodsOrderForGroupBuy",
            { { "ownerid", resident },
                { "goodsIds", deal.field("goodsId") + ":" + yuan(unit) + ":" + std::to_string(count) },
                { "totalMoney", yuan(total) }, { "couponsMoney", yuan(off) }, { "payMoney", yuan(total - off) },
                { "couponsId", couponIds }, { "address", "阳光花园" }, { "linkName", "r" + resident },
                { "linkTel", "138" + resident }, { "creator", resident } });
        auto orderId = firstOf(reply, "list", "orderId");
        log("group-buy " + deal.field("goodsId") + " x" + std::to_string(count) + " coupons [" + couponIds + "] "
            + yuan(total - off) + " by " + resident + " -> [" + orderId + "]");
        check(orderId.empty() || mustRefuse.empty(), "a group-buy with " + mustRefuse + " is refused");
        if (!orderId.empty()) {
            accepted[orderId] = resident;
            worthOf[orderId] = off;
            goodsOf[orderId] = total;
        }
    }

    // The tickets of one of the resident's group-buy orders: made only for a paid order, as many as it bought,
    // the same ones every time.
    void askForTickets(const std::string& resident, const OrderService::Order& order)
    {
        auto orderId = field(order.fields, "orderId");
        auto reply
            = post(*client, "kvtapp/rest/goodsModuleInfo/generateTicketsForGroupBuy", { { "orderId", orderId } });
        auto tickets = firstOf(reply, "groupBuyOrder", "gbTickets");
        log("tickets of " + orderId + " by " + resident + " -> " + tickets.substr(0, 80));
        if (tickets.empty())
            return;
        auto now = op->read<OrderService>()->order(orderId);
        check(now && field(now->fields, "ifPay") == "1", "group-buy order " + orderId + " with tickets is paid");
        auto made = std::count(tickets.begin(), tickets.end(), '{');
        check(made == std::strtol(field(order.fields, "quantity").c_str(), nullptr, 10),
            "group-buy order " + orderId + " has a ticket for each one bought");
        auto& before = ticketsOf[orderId];
        check(before.empty() || before == tickets, "group-buy order " + orderId + " keeps its tickets");
        before = tickets;
    }

    // A home service booked: one paid when booked, or one paid after the visit. A booking paid when booked may
    // name coupons, worth what the booking form's rule gives them off the price; it claims that worth, or now and
    // then another, which must be refused, as must a seller's coupon (a home service has none).
    void bookService(const std::string& resident)
    {
        bool payFirst = chance(70);
        int64_t price = payFirst ? 2550 : 6000;
        std::vector<operatorstub::CouponService::Fields> named;
        if (payFirst && chance(80)) {
            auto usable = op->read<operatorstub::CouponService>()->couponsOf(resident, "1");
            // Mostly the property's own coupons, which a home service takes; now and then one that takes
            // nothing off this price.
            if (chance(85)) {
                std::erase_if(usable, [](auto& coupon) { return !couponTerm(coupon, "sellerId").empty(); });
            }
            if (chance(25) && std::any_of(usable.begin(), usable.end(), [&](auto& coupon) {
                    return bookingWorths({ coupon }, price).front() == 0;
                })) {
                std::erase_if(usable, [&](auto& coupon) { return bookingWorths({ coupon }, price).front() > 0; });
            }
            if (usable.size() >= 2 && chance(40)) {
                auto first = below(usable.size());
                named = { usable[first], usable[(first + 1 + below(usable.size() - 1)) % usable.size()] };
            } else if (!usable.empty()) {
                named = { pick(usable) };
            }
        }
        auto shares = bookingWorths(named, price);
        int64_t off { 0 };
        std::string couponIds, mustRefuse;
        std::vector<std::string> spends;
        for (size_t i = 0; i < named.size(); ++i) {
            off += shares[i];
            couponIds += (couponIds.empty() ? "" : ",") + couponId(named[i]);
            if (shares[i] > 0)
                spends.push_back(couponId(named[i]));
            if (!couponTerm(named[i], "sellerId").empty())
                mustRefuse = "a seller's coupon";
        }
        if (!named.empty() && chance(15)) {
            // Claimed at a worth the coupons do not have: a cent more, or nothing where they take money off.
            off = off > 0 && chance(50) ? 0 : off + 1;
            if (mustRefuse.empty())
                mustRefuse = "a discount its coupons do not give";
        }
        auto total = yuan(price - off);
        auto reply = post(*client, operatorstub::ServiceBookingService::kSubmitPath,
            { { "gmId", payFirst ? "70" : "63" }, { "price", payFirst ? "25.50" : "60" },
                { "totalMoney", payFirst ? total : "60" }, { "projectId", "7" }, { "projectName", "阳光花园" },
                { "reserveTime", "2027-01-05 10:00" }, { "userId", resident }, { "receiver", "r" + resident },
                { "linkNumber", "138" + resident }, { "receiveAddress", "阳光花园" }, { "couponsId", couponIds },
                { "remark", "" } });
        auto text = reply;
        if (auto at = text.find("<string>"); at != std::string::npos)
            text = text.substr(at + 8, text.find("</string>") - at - 8);
        auto hash = text.find('#');
        log(std::string("booking ") + (payFirst ? "70" : "63") + " coupons [" + couponIds + "] " + total + " by "
            + resident + " -> " + text.substr(0, 60));
        bool taken = hash != std::string::npos && hash > 0;
        check(!taken || mustRefuse.empty(), "a booking with " + mustRefuse + " is refused");
        if (!taken)
            return;
        auto orderId = text.substr(0, hash);
        accepted[orderId] = resident;
        bookingPrice[orderId] = price;
        bookingOff[orderId] = payFirst ? off : 0;
        bookingSpends[orderId] = spends;
        if (!named.empty())
            ++bookingsWithCoupons;
    }

    // A property bill paid from the bill page: the wallet pays a trade of its own (now and then a wrong amount, or
    // not at all), and the page registers the payment record under that trade's serial number. The record is
    // confirmed only by the wallet's payment of its trade, owner and amount.
    void payBill(const std::string& walker)
    {
        // Mostly the house's own resident; another one is refused.
        std::string resident = chance(70) ? "1001" : walker;
        auto trade = "G" + std::to_string(++serial);
        int64_t amount = 10 + static_cast<int64_t>(below(30000));
        billTrades.insert(trade);
        auto kind = below(10);
        auto walletPays = [&] {
            walletLine("alipay", trade, yuan(kind == 7 ? amount + 1 : amount), resident);
            tradesPaidBy[resident].insert(trade);
            alipayPaid.insert(trade);
            walletLinesOf[trade].push_back({ resident, kind == 7 ? amount + 1 : amount });
        };
        if (kind < 8)
            walletPays();
        auto reply = post(*client, operatorstub::ChargeRecordService::kUploadPaymentRecordPath,
            { { "buildingId", "B7-3-1202" }, { "paymentAmount", yuan(amount) }, { "ownerId", resident },
                { "paymentDate", "2026-12-15 03:00:00" }, { "paymentType", "409" }, { "paySerNo", trade } });
        // Registered before the wallet's payment was written: only the wallet's notice can confirm it.
        if (kind == 8)
            walletPays();
        const char* how[] = { " paid", " paid a cent more", " paid after registering", " unpaid" };
        log("bill " + trade + " " + yuan(amount) + how[kind < 7 ? 0 : kind - 6] + " by " + resident + " -> "
            + (reply.find("<string>1</string>") != std::string::npos ? "1" : "0"));
    }

    // A prepayment from the prepay page: the page registers it against the resident's house under a trade of its
    // own, and the wallet, Alipay or WeChat, pays that trade before or after (now and then a cent short, or not
    // at all). Registering it again with anything changed, or under a trade that another resident's wallet paid, is
    // refused. Now and then it goes under the serial of one of the resident's web bill pages not paid there yet.
    void prepay(const std::string& walker)
    {
        std::string resident = chance(80) ? "1001" : walker;
        std::string buildingId = chance(50) ? "B7-5-0303" : "B7-3-1202";
        auto trade = "Y" + std::to_string(++serial);
        int64_t amount = 10 + static_cast<int64_t>(below(50000));
        auto kind = below(10);
        std::string mustRefuse;
        std::vector<std::string> webOpen;
        for (auto& [serial, due] : webDues) {
            if (due.resident == resident && !recordOf(serial))
                webOpen.push_back(serial);
        }
        if (!webOpen.empty() && chance(20)) {
            // The serial of one of the resident's own web bill pages, not paid there yet.
            trade = pick(webOpen);
        } else if (kind == 9) {
            // A trade another resident's wallet paid.
            for (auto& [paid, lines] : walletLinesOf) {
                // (Its first line may be a stray payment of a trade that is this resident's own.)
                if (!lines.empty() && lines.front().first != resident && !billTrades.count(paid)
                    && op->read<OrderService>()->books().ownerOf(paid) != resident) {
                    trade = paid;
                    mustRefuse = "a prepayment under another resident's trade";
                    break;
                }
            }
        }
        billTrades.insert(trade);
        bool weChat = chance(40);
        auto walletPays = [&](int64_t paid) {
            if (weChat) {
                auto prepayId = weChatPrepay(trade, paid);
                if (prepayId.empty() || !weChatPaid.insert(prepayId).second)
                    return;
                walletLine("wechat", prepayId, "", resident);
                tradesPaidBy[resident].insert(trade);
                walletLinesOf[trade].push_back({ resident, paid });
                weChatTells(prepayId);
                return;
            } else {
                if (!alipayPaid.insert(trade).second)
                    return;
                walletLine("alipay", trade, yuan(paid), resident);
            }
            tradesPaidBy[resident].insert(trade);
            walletLinesOf[trade].push_back({ resident, paid });
        };
        if (kind < 5 || kind == 8)
            walletPays(amount);
        else if (kind == 5)
            walletPays(amount - 1);
        Form form { { "buildingId", buildingId }, { "paymentAmount", yuan(amount) }, { "ownerId", resident },
            { "paymentDate", "2026-12-15 03:00:00" }, { "paymentType", "409" }, { "paySerNo", trade } };
        auto reply = post(*client, operatorstub::ChargeRecordService::kUploadPaymentRecordPath, form);
        bool taken = reply.find("<string>1</string>") != std::string::npos;
        if (kind == 6)
            walletPays(amount);
        const char* how[] = { "paid", "paid", "paid", "paid", "paid", "paid a cent short", "paid after registering",
            "unpaid", "registered twice", "under a trade paid by another" };
        log("prepay " + trade + " " + yuan(amount) + " to " + buildingId + " " + how[kind]
            + (weChat ? " by wechat" : "") + " by " + resident + " -> " + (taken ? "1" : "0"));
        check(!taken || mustRefuse.empty(), mustRefuse + " is refused");
        if (taken && webDues.count(trade))
            registeredUnder.insert(trade);
        if (kind == 8 && taken) {
            // The page sends its record again, unchanged, once the wallet paid: answered as the record it is. The
            // same serial with anything changed is another record and is refused.
            auto again = post(*client, operatorstub::ChargeRecordService::kUploadPaymentRecordPath, form);
            check(again.find("<string>1</string>") != std::string::npos, "a prepayment sent again unchanged is taken");
            auto changed = form;
            for (auto& [key, value] : changed) {
                if (key == "paymentAmount")
                    value = yuan(amount + 1);
            }
            auto other = post(*client, operatorstub::ChargeRecordService::kUploadPaymentRecordPath, changed);
            check(other.find("<string>1</string>") == std::string::npos,
                "a prepayment registered again with another amount is refused");
        }
        ++prepaymentsTried;
    }

    // What a confirmation page of the property bills' web pages asked for under its serial number.
    struct WebDue {
        std::string resident, buildingId;
        std::string cashier, result; // its 确认支付 link and its result page
        int64_t owed { 0 };
        std::set<std::string> lines; // the house's unpaid lines when the page was opened
    };

    // A web page as the app frames it: its user agent names the resident.
    std::string webGet(const std::string& pathAndQuery, const std::string& resident, httplib::Headers* answer = nullptr,
        int* status = nullptr)
    {
        httplib::Headers headers { { "User-Agent", "Mozilla/5.0 BrelliskWalk;kvtios(" + resident + ",7)" } };
        auto reply = client->Get(pathAndQuery, headers);
        if (status)
            *status = reply ? reply->status : 0;
        if (answer && reply)
            *answer = reply->headers;
        return reply ? reply->body : std::string();
    }

    // The unpaid bill lines of a house, when it is the resident's, and what they come to.
    std::pair<int64_t, std::set<std::string>> unpaidOf(const std::string& buildingId, const std::string& resident)
    {
        std::pair<int64_t, std::set<std::string>> unpaid;
        auto house = op->read<operatorstub::ChargeRecordService>()->building(buildingId);
        if (!house || house->userId != resident)
            return unpaid;
        for (auto& bill : house->bills) {
            if (bill.billType != "1") {
                unpaid.first += cents(bill.receivable);
                unpaid.second.insert(bill.receivableId);
            }
        }
        return unpaid;
    }

    // The wallet's lines of a trade in the ledger.
    size_t ledgerLinesOf(const std::string& trade)
    {
        size_t count { 0 };
        std::ifstream file(ledger);
        for (std::string line; std::getline(file, line);)
            count += line.starts_with("alipay " + trade + " ") ? 1 : 0;
        return count;
    }

    std::optional<operatorstub::ChargeRecordService::Payment> recordOf(const std::string& serial)
    {
        for (auto& record : op->read<operatorstub::ChargeRecordService>()->payments()) {
            if (record.paySerNo == serial)
                return record;
        }
        return std::nullopt;
    }

    // Whether the web bill page's serial paid its lines: it keeps a record that no other page registered.
    bool webSettled(const std::string& serial)
    {
        return !registeredUnder.count(serial) && recordOf(serial).has_value();
    }

    // The property bills paid on the web pages: a resident opens 确认缴费 for a house (a new serial number of
    // what it owes then), or comes back to a serial opened before, and goes on from there.
    void payBillOnTheWeb(const std::string& walker)
    {
        if (!webDues.empty() && chance(40)) {
            std::vector<std::string> serials;
            for (auto& [serial, due] : webDues)
                serials.push_back(serial);
            webGoOn(pick(serials));
            return;
        }
        std::string resident = chance(75) ? "1001" : walker;
        std::string buildingId = chance(50) ? "B7-5-0303" : "B7-3-1202";
        auto [owed, lines] = unpaidOf(buildingId, resident);
        auto page = webGet(
            std::string("/") + operatorstub::OperatorWebPagesService::kPayPath + "?buildingId=" + buildingId, resident);
        std::smatch number;
        auto serial = std::regex_search(page, number, std::regex("订单号 (WEB[0-9]+)")) ? number[1].str() : "";
        log("web confirm " + buildingId + " by " + resident + " owing " + yuan(owed) + " -> [" + serial + "]");
        ++webPagesOpened;
        check(serial.empty() == (owed == 0),
            "a confirmation page opens a serial exactly when the resident's house owes something");
        if (serial.empty())
            return;
        check(!webDues.count(serial) && !walletLinesOf.count(serial) && !billTrades.count(serial),
            "confirmation page " + serial + " pays under a serial of its own");
        auto cashier = walkHrefOf(page, "确认支付 ¥ " + yuan(owed));
        check(!cashier.empty(), "confirmation page " + serial + " asks for what the house owes, " + yuan(owed));
        webDues[serial] = { resident, buildingId, cashier,
            std::string("/") + operatorstub::OperatorWebPagesService::kPaidPath + "?buildingId=" + buildingId
                + "&paySerNo=" + serial,
            owed, lines };
        webGoOn(serial);
    }

    // What the resident does with a serial: pays at the cashier (now and then with the order tampered with on
    // its way, at another resident's phone, or cancelled), has the wallet pay it a wrong amount, or nothing; then
    // sometimes looks at the result page, once or twice, and at the payment orders.
    void webGoOn(const std::string& serial)
    {
        auto kind = below(10);
        if (kind < 4)
            webCashier(serial, "");
        else if (kind < 8)
            webCashier(serial,
                std::vector<const char*> {
                    "with its amount changed", "with its serial changed", "of another buyer", "cancelled" }[kind - 4]);
        else if (kind == 8)
            webOwnLine(serial);
        if (chance(50)) {
            webResult(serial);
            if (chance(30))
                webResult(serial);
        }
        if (chance(30))
            webOrderList(chance(80) ? webDues[serial].resident : pick(residents));
    }

    // The wallet's web cashier of the serial's order.
    void webCashier(const std::string& serial, const std::string& how)
    {
        auto due = webDues[serial];
        auto before = ledgerLinesOf(serial);
        auto page = webGet(due.cashier, due.resident);
        auto pay = walkHrefOf(page, "确认付款");
        bool paidBefore = alipayPaid.count(serial) > 0;
        // An order whose house no longer owes what it asked (another serial or road paid its lines) is closed.
        bool closed = !paidBefore && unpaidOf(due.buildingId, due.resident).first != due.owed;
        check(pay.empty() == (paidBefore || closed),
            "the cashier offers to pay serial " + serial
                + " exactly while it is unpaid and its bills owe what it asked");
        if (pay.empty()) {
            log("web cashier " + serial + (closed ? " closed" : " paid before"));
            return;
        }
        auto buyer = due.resident;
        auto tamper = [&](const std::string& from, const std::string& to) {
            auto at = pay.find(from);
            check(at != std::string::npos, "the cashier's order of " + serial + " names " + from);
            if (at != std::string::npos)
                pay.replace(at, from.size(), to);
        };
        auto& cashier = op->module<operatorstub::WebCashierService>();
        if (how == "with its amount changed") {
            tamper("total_fee=" + yuan(due.owed), "total_fee=" + yuan(chance(50) ? 1 : due.owed - 1));
        } else if (how == "with its serial changed") {
            tamper("out_trade_no=" + serial, "out_trade_no=" + serial + "9");
        } else if (how == "of another buyer") {
            std::vector<std::string> others;
            std::copy_if(residents.begin(), residents.end(), std::back_inserter(others),
                [&](auto& other) { return other != due.resident; });
            buyer = pick(others);
            // The order as it was, at another resident's phone, or made out to that resident.
            if (chance(50))
                tamper("buyer_id=" + due.resident, "buyer_id=" + buyer);
        } else if (how == "cancelled" && chance(50)) {
            // 取消 on the cashier's page.
            pay = walkHrefOf(page, "取消");
            check(pay
                    == std::string("/") + operatorstub::OperatorWebPagesService::kIndexPath
                        + "?buildingId=" + due.buildingId,
                "the cashier's 取消 of " + serial + " leads back to the house's index");
        } else if (how == "cancelled") {
            cashier.setOutcome(operatorstub::WebCashierService::Outcome::Cancel);
        }
        // The cashier tells the notify address of a payment now and then; the walk goes on once it was told.
        bool notices = chance(80);
        cashier.setNotices(notices);
        httplib::Headers answer;
        int status { 0 };
        webGet(pay, buyer, &answer, &status);
        cashier.setOutcome(operatorstub::WebCashierService::Outcome::Success);
        check(cashier.waitForNotices(std::chrono::seconds(20)), "the cashier's notice of " + serial + " is taken");
        cashier.setNotices(false);
        if (notices && how.empty())
            ++reached["the cashier's notice"];
        std::string location = httplib::detail::get_header_value(answer, "Location", 0, "");
        auto after = ledgerLinesOf(serial);
        log("web cashier " + serial + (how.empty() ? "" : " " + how) + " by " + buyer + " -> " + std::to_string(status)
            + " " + location.substr(0, 60));
        if (!how.empty()) {
            check(after == before, "the cashier takes nothing for the order of " + serial + " " + how);
            return;
        }
        check(after == before + 1,
            "the cashier writes one ledger line for paying " + serial + ", not " + std::to_string(after - before));
        check(status == 302 && location == due.result, "the cashier returns to the result page of " + serial);
        // A cashier that was refused (the store full) took nothing: the wallet paid nothing the walk must count.
        if (after == before)
            return;
        alipayPaid.insert(serial);
        payers["alipay " + serial] = due.resident;
        tradesPaidBy[due.resident].insert(serial);
        walletLinesOf[serial].push_back({ due.resident, due.owed });
        ++webCashierPaid;
    }

    // The wallet pays the serial on its own, a cent more or less than its due, or, when it was paid already,
    // its due again.
    void webOwnLine(const std::string& serial)
    {
        auto& due = webDues[serial];
        auto paid = alipayPaid.count(serial) && chance(50) ? due.owed : due.owed + (chance(50) ? 1 : -1);
        walletLine("alipay", serial, yuan(paid), due.resident);
        alipayPaid.insert(serial);
        tradesPaidBy[due.resident].insert(serial);
        walletLinesOf[serial].push_back({ due.resident, paid });
        log("web wallet line " + serial + " " + yuan(paid) + " of " + yuan(due.owed));
    }

    // The result page of a serial: the lines are paid there when the wallet's first line of the serial paid
    // exactly its due, by its resident, and the house still owes that; its first showing of a paid serial says
    // so, later ones that it was done before. Another resident learns nothing of it and pays nothing.
    void webResult(const std::string& serial)
    {
        auto due = webDues[serial];
        auto viewer = chance(15) ? pick(residents) : due.resident;
        bool settledBefore = webSettled(serial);
        auto& lines = walletLinesOf[serial];
        bool canSettle = !settledBefore && !registeredUnder.count(serial) && !lines.empty()
            && lines.front().first == due.resident && lines.front().second == due.owed
            && unpaidOf(due.buildingId, due.resident).first == due.owed;
        auto page = webGet(due.result, viewer);
        bool settled = webSettled(serial);
        std::string says = page.find("缴费成功") != std::string::npos ? "缴费成功"
            : page.find("已经完成") != std::string::npos              ? "已经完成"
            : page.find("缴费未完成") != std::string::npos            ? "缴费未完成"
            : page.find("尚未付款") != std::string::npos              ? "尚未付款"
            : page.find("没有这笔缴费") != std::string::npos          ? "没有这笔缴费"
                                                                      : "?";
        log("web result " + serial + " for " + viewer + " -> " + says);
        if (viewer != due.resident) {
            check(says == "没有这笔缴费" && settled == settledBefore,
                "another resident's look at the result page of " + serial + " shows and pays nothing");
            return;
        }
        check(settled == (settledBefore || canSettle),
            "the result page of " + serial + (canSettle ? " pays" : " pays nothing") + ": its wallet lines are "
                + std::to_string(lines.size()) + ", due " + yuan(due.owed));
        std::string expected = !settled          ? (lines.empty() ? "尚未付款" : "缴费未完成")
            : webResultsShown.count(serial) == 0 ? "缴费成功"
                                                 : "已经完成";
        check(says == expected, "the result page of " + serial + " says " + says + " where it should say " + expected);
        // A page refused (the store full) showed nothing: its first showing is still to come.
        if (settled && says == expected)
            webResultsShown.insert(serial);
    }

    // The payment orders page lists the resident's settled serials, and no other serial.
    void webOrderList(const std::string& resident)
    {
        auto page = webGet(std::string("/") + operatorstub::OperatorWebPagesService::kOrderListPath, resident);
        auto listed = walkWebSerialsIn(page);
        // A serial whose payment paid nothing is listed as refunded, or on its way back: the books owe it back to the
        // resident.
        static const std::regex refundedRow("(WEB[0-9]+) · [^<]* · (?:已|正在)原路退回");
        for (auto at = std::sregex_iterator(page.begin(), page.end(), refundedRow); at != std::sregex_iterator();
             ++at) {
            auto serial = (*at)[1].str();
            auto owed = op->read<OrderService>()->books().owedBack(serial);
            check(!owed.empty() && owed.front().owner == resident,
                "the payment orders of " + resident + " list " + serial
                    + " refunded only when it is owed back to them");
            if (!recordOf(serial) || registeredUnder.count(serial))
                listed.erase(serial);
        }
        std::set<std::string> settled;
        for (auto& [serial, due] : webDues) {
            // A record the prepay page registered under a serial is that page's.
            if (registeredUnder.count(serial))
                listed.erase(serial);
            else if (due.resident == resident && recordOf(serial))
                settled.insert(serial);
        }
        log("web orders of " + resident + " -> " + std::to_string(listed.size()));
        check(listed == settled, "the payment orders of " + resident + " list its settled serials");
        for (auto& serial : settled)
            check(page.find(serial + " · ") != std::string::npos
                    && page.find("¥ " + yuan(webDues[serial].owed)) != std::string::npos,
                "the payment orders list " + serial + " at " + yuan(webDues[serial].owed));
    }

    size_t billsConfirmed() const
    {
        size_t count { 0 };
        for (auto& record : op->read<operatorstub::ChargeRecordService>()->payments())
            count += billTrades.count(record.paySerNo) && record.state == "2" ? 1 : 0;
        return count;
    }

    // The wallet's own notice of a trade the resident's wallet paid, as it posts it to the notify address.
    void walletNotice(const std::string& resident)
    {
        if (tradesPaidBy[resident].empty())
            return;
        std::vector<std::string> trades(tradesPaidBy[resident].begin(), tradesPaidBy[resident].end());
        auto trade = pick(trades);
        // Mostly the amount the wallet took; now and then another, which the books do not believe.
        auto& lines = walletLinesOf[trade];
        int64_t amount = lines.empty() ? 1 : lines.front().second;
        auto kind = below(10);
        if (kind == 7)
            amount = 1;
        else if (kind >= 8)
            amount += chance(50) ? 100 : -1;
        alipayNotice(trade, amount);
        ++reached[kind < 7 ? "the wallet's notice of its amount" : "the wallet's notice of another amount"];
    }

    // The resident's wallet pays one of the resident's open trades, sometimes the wrong amount.
    void pay(const std::string& resident, bool weChat)
    {
        auto open = openOrdersOf(resident);
        if (open.empty())
            return;
        // Now and then a group-buy or a booking, which are fewer than goods orders.
        std::vector<OrderService::Order> others;
        std::copy_if(open.begin(), open.end(), std::back_inserter(others),
            [](auto& each) { return each.groupBuy || each.service; });
        auto& order = !others.empty() && chance(40) ? pick(others) : pick(open);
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
        auto olderPaid = olderDue.count(field(order.fields, "orderId")) ? "an older page's order paid by a wallet" : "";
        walletPays(resident, trade, due, weChat, "", [&](const std::string&) {
            tradesPaidBy[resident].insert(trade);
            if (*olderPaid)
                ++reached[olderPaid];
        });
    }

    // The resident's wallet pays a trade that paid already, by either wallet: the operator must record it as a
    // duplicate owed back that pays nothing.
    void payAgain(const std::string& resident)
    {
        std::vector<OrderService::Payment> paid;
        for (auto& payment : op->read<OrderService>()->payments()) {
            if (!payment.paidOrderIds.empty() && payers[payment.platform + " " + payment.reference] == resident)
                paid.push_back(payment);
        }
        if (paid.empty())
            return;
        auto payment = pick(paid);
        auto due = payment.cents.value_or(1);
        auto trade = payment.tradeNo;
        // By the other wallet: each refuses to pay again a trade it paid, and the pay page then asks the operator,
        // which says the orders paid.
        bool weChat = payment.platform == "alipay";
        walletPays(resident, trade, due, weChat, "again ", [&](const std::string& payment) {
            mustBeDuplicate.insert(payment);
            ++duplicatesPaid;
            // The ledger takes it whatever the store: the books find it as they read the ledger.
            if (fullSteps > 0 && fullBy == Full::NoRoomLeft)
                ++reached["a second payment while the store is full"];
        });
    }

    // The resident's wallet (Alipay, or WeChat Pay by a prepay id) pays the trade `due`. A payment the wallet
    // makes is put in its ledger and counted for the trade, and `paid` is told it ("alipay <trade>" or
    // "wechat <prepay id>"); a wallet's "paid already" has the pay page ask the operator.
    void walletPays(const std::string& resident, const std::string& trade, int64_t due, bool weChat,
        const std::string& again, const std::function<void(const std::string&)>& paid)
    {
        if (!weChat) {
            bool refused = !alipayPaid.insert(trade).second;
            if (!refused) {
                walletLine("alipay", trade, yuan(due), resident);
                walletLinesOf[trade].push_back({ resident, due });
                paid("alipay " + trade);
            }
            log("alipay " + again + trade + " " + yuan(due) + " by " + resident + (refused ? ": paid already" : ""));
            if (refused)
                askAfterARefusal(resident, trade);
            return;
        }
        bool orderPaid { false };
        auto prepay = weChatPrepay(trade, due, &orderPaid);
        log("wechat " + again + trade + " " + yuan(due) + " by " + resident + " prepay [" + prepay + "]"
            + (orderPaid ? ": paid already" : ""));
        if (orderPaid)
            askAfterARefusal(resident, trade);
        if (!prepay.empty() && weChatPaid.insert(prepay).second) {
            walletLine("wechat", prepay, "", resident);
            walletLinesOf[trade].push_back({ resident, due });
            paid("wechat " + prepay);
            if (!appDies)
                weChatTells(prepay);
        }
    }

    // The app is killed right after its wallet paid: the ledger line is all that is left of the payment, with no
    // report of the app's and none of the simulated WeChat's. The platforms' own notices must settle it.
    void payAndDie(const std::string& resident)
    {
        appDies = true;
        auto lines = payers.size();
        pay(resident, chance(50));
        appDies = false;
        if (payers.size() > lines) {
            log("  the app is killed");
            ++reached["a payment whose app was killed after the wallet"];
        }
    }

    // Two homes of the resident pay one open trade at once: both pay pages were told it is still to be paid, and
    // both wallets are asked. By WeChat both homes ask for the trade's prepay id before either wallet pays; by
    // Alipay both wallets are handed the trade number. The trade is paid once: one wallet pays, the other refuses
    // it as paid already and its page asks the operator. Now and then the paying home's app dies at once.
    void payFromTwoHomes(const std::string& resident)
    {
        auto open = openOrdersOf(resident);
        if (open.empty())
            return;
        auto& order = pick(open);
        auto trade = !order.mainOrderNum.empty() && chance(70) ? order.mainOrderNum : field(order.fields, "orderNum");
        int64_t due { 0 };
        for (auto& each : open) {
            if (!each.service && (field(each.fields, "orderNum") == trade || each.mainOrderNum == trade))
                due += cents(field(each.fields, "money"));
        }
        if (order.service)
            due = cents(field(order.fields, "money"));
        if (due <= 0)
            return;
        auto linesBefore = walletLinesOf[trade].size();
        appDies = chance(50);
        if (chance(50)) {
            bool paidA { false }, paidB { false };
            auto first = weChatPrepay(trade, due, &paidA);
            auto second = weChatPrepay(trade, due, &paidB);
            log("two homes of " + resident + " pay " + trade + " " + yuan(due) + " by wechat: prepay [" + first
                + "] and [" + second + "]" + (appDies ? ", the paying app killed" : ""));
            for (auto* prepay : { &first, &second }) {
                if (prepay->empty())
                    continue;
                if (!weChatPaid.insert(*prepay).second) {
                    log("  the other home's wallet: paid already");
                    askAfterARefusal(resident, trade);
                    continue;
                }
                walletLine("wechat", *prepay, "", resident);
                walletLinesOf[trade].push_back({ resident, due });
                tradesPaidBy[resident].insert(trade);
                if (!appDies)
                    weChatTells(*prepay);
            }
            if (paidA || paidB)
                askAfterARefusal(resident, trade);
            ++reached["two homes paying one trade by WeChat"];
        } else {
            log("two homes of " + resident + " pay " + trade + " by alipay"
                + (appDies ? ", the paying app killed" : ""));
            for (auto* home : { "", "from the other home " })
                walletPays(resident, trade, due, false, home,
                    [&](const std::string&) { tradesPaidBy[resident].insert(trade); });
            ++reached["two homes paying one trade by Alipay"];
        }
        appDies = false;
        check(walletLinesOf[trade].size() <= linesBefore + 1,
            "two homes paying " + trade + " at once are charged once, not "
                + std::to_string(walletLinesOf[trade].size() - linesBefore) + " times");
    }

    // The payment platforms tell the operator of every ledger line not yet taken, one at a time, each once
    // WeChat Pay's own notice of it was taken: the walk's order of requests stays its own.
    void platformsTell()
    {
        auto& platforms = op->module<operatorstub::PlatformNotices>();
        auto& weChat = op->module<operatorstub::WeChatPayService>();
        int told { 0 };
        for (auto taken = platforms.taken().size(); platforms.tell(1) > 0; taken = platforms.taken().size()) {
            ++told;
            check(platforms.waitForNotices(std::chrono::seconds(20)), "the platforms' notices end");
            check(weChat.waitForNotices(std::chrono::seconds(20)), "the operator takes WeChat Pay's notice");
            check(platforms.taken().size() > taken, "the operator takes the platforms' notice");
            if (failed || platforms.taken().size() <= taken)
                return;
        }
        if (told > 0) {
            log("the platforms tell " + std::to_string(told) + " payments");
            ++reached["the platforms' notice"];
        }
    }

    // The wallet refused to pay the trade: it paid it already. The pay page asks the operator about its orders
    // as it asks before a payment (each order's detail, a group-buy's of its own kind) and says them paid when
    // every one is: the detail says an order paid exactly when the books paid it, and the orders of a trade the
    // books paid are said paid, never left to "支付失败".
    void askAfterARefusal(const std::string& resident, const std::string& trade)
    {
        std::map<std::string, int> paymentsOf;
        std::set<std::string> tradePaid; // the orders the books paid by a payment of this trade
        for (auto& payment : op->read<OrderService>()->payments()) {
            for (auto& id : payment.paidOrderIds) {
                ++paymentsOf[id];
                if (payment.tradeNo == trade && !payment.duplicate && !payment.stray)
                    tradePaid.insert(id);
            }
        }
        std::string said;
        bool allPaid { true }, any { false };
        for (auto& order : op->read<OrderService>()->orders()) {
            if (order.owner != resident || seeded.count(field(order.fields, "orderId"))
                || (field(order.fields, "orderNum") != trade && (order.service || order.mainOrderNum != trade)))
                continue;
            auto id = field(order.fields, "orderId");
            auto reply = client->Get("/"
                + std::string(order.groupBuy ? operatorstub::OrderDetailService::kGroupBuyDetailPath
                                             : operatorstub::OrderDetailService::kDetailPath)
                + "?orderId=" + id);
            auto records = XmlReader::getArrayFromXML(reply && reply->status == 200 ? reply->body : std::string(),
                order.groupBuy ? "groupBuyOrder" : "crmOrder");
            // The record as it stands once the detail was answered.
            auto now = op->read<OrderService>()->order(id);
            check(records.size() == 1 && now,
                "the operator answers the detail of order " + id + " after a wallet's refusal");
            if (records.size() != 1 || !now)
                break;
            auto ifPay = records.front()["ifPay"];
            bool saysPaid = !ifPay.empty() && ifPay != "0";
            said += " " + id + (saysPaid ? " paid" : " unpaid " + records.front()["state"]);
            auto money = cents(field(now->fields, "money"));
            bool booked = paymentsOf[id] == 1 || money == 0 || paidInCash.count(id) > 0;
            check(saysPaid == (field(now->fields, "ifPay") != "0"),
                "the detail of order " + id + " says what its record says of its payment");
            check(!saysPaid || booked, "order " + id + " said paid after a wallet's refusal is paid in the books");
            check(saysPaid || !tradePaid.count(id),
                "order " + id + " that the books paid by " + trade + " is said paid after a wallet's refusal");
            allPaid = allPaid && saysPaid;
            any = true;
        }
        log("  the operator after the wallet's refusal:" + said);
        if (any) {
            ++reached["a wallet's 'paid already' asked of the operator"];
            if (allPaid)
                ++reached["a wallet's 'paid already' said paid"];
        }
    }

    // A unified order of the trade for the fee; its prepay id, empty when refused (`orderPaid`: WeChat Pay refused
    // it as paid already).
    std::string weChatPrepay(const std::string& trade, int64_t due, bool* orderPaid = nullptr)
    {
        std::map<std::string, std::string> fields { { "appid", kWeChatAppId }, { "mch_id", kWeChatMerchant },
            { "nonce_str", "n" + std::to_string(++serial) }, { "body", "栖邻汇" }, { "out_trade_no", trade },
            { "total_fee", std::to_string(due) }, { "trade_type", "APP" },
            { "notify_url", op->server.baseURL() + operatorstub::Books::kWeChatNotifyPath } };
        fields["sign"] = operatorstub::WeChatPayService::sign(fields, kWeChatKey);
        std::string xml = "<xml>";
        for (auto& [key, value] : fields)
            xml += "<" + key + ">" + value + "</" + key + ">";
        auto reply = client->Post("/pay/unifiedorder", xml + "</xml>", "text/xml");
        std::string prepay;
        if (orderPaid)
            *orderPaid = reply && reply->body.find("ORDERPAID") != std::string::npos;
        if (reply) {
            auto at = reply->body.find("<prepay_id><![CDATA[");
            if (at != std::string::npos) {
                at += 20;
                prepay = reply->body.substr(at, reply->body.find(']', at) - at);
            }
        }
        return prepay;
    }

    // Mostly, the simulated WeChat reports the prepay id it paid, and WeChat Pay posts its signed notice to the
    // unified order's notify address; the walk goes on once the notice was taken.
    void weChatTells(const std::string& prepayId)
    {
        if (!chance(60))
            return;
        auto reply = client->Post(std::string("/") + operatorstub::WeChatPayService::kWalletPaidPath,
            "<xml><prepay_id>" + prepayId + "</prepay_id></xml>", "text/xml");
        bool told = reply && reply->body.find("SUCCESS") != std::string::npos;
        log("  wechat tells " + prepayId + " -> " + (told ? "notice" : "nothing"));
        check(told, "WeChat Pay takes the report of the paid prepay id " + prepayId);
        check(op->module<operatorstub::WeChatPayService>().waitForNotices(std::chrono::seconds(20)),
            "the merchant takes WeChat Pay's notice of " + prepayId);
        if (told)
            ++reached["WeChat Pay's notice"];
    }

    // A second order of the same due under a trade a payment paid already: the same goods of the same sellers,
    // without coupons, ordered again by the trade's resident under the number the app kept, then told by the app
    // or the wallet's notice. The payment pays once: the new orders stay unpaid.
    void orderAgainUnderAPaidTrade(const std::string& resident)
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> paidTrades;
        for (auto& payment : op->read<OrderService>()->payments()) {
            if (payment.duplicate || payment.paidOrderIds.empty())
                continue;
            bool plain = std::all_of(payment.paidOrderIds.begin(), payment.paidOrderIds.end(), [&](auto& id) {
                auto made = submissions.find(id);
                if (made == submissions.end() || made->second.resident != resident || made->second.off != 0)
                    return false;
                // A special price is sold once per resident.
                auto entries = split(made->second.goodsIds, ',');
                return std::none_of(entries.begin(), entries.end(),
                    [](auto& entry) { return std::count(entry.begin(), entry.end(), ':') == 4; });
            });
            if (plain)
                paidTrades.emplace_back(payment.tradeNo, payment.paidOrderIds);
        }
        if (paidTrades.empty())
            return;
        auto [trade, paidIds] = pick(paidTrades);
        log("order again under the paid trade " + trade + " by " + resident);
        size_t taken { 0 };
        for (auto& id : paidIds) {
            auto made = submissions[id];
            made.subNo = "S" + std::to_string(++serial);
            made.couponIds.clear();
            for (auto& [key, value] : made.form) {
                if (key == "mOrderNo")
                    value = trade;
                else if (key == "sOrderNo")
                    value = made.subNo;
                else if (key == "payType")
                    value = "0";
            }
            auto reply = post(*client, operatorstub::OrderSubmitService::kSubmitPath, made.form);
            submitted(made, reply);
            taken += firstOf(reply, "list", "result") == "1" ? 1 : 0;
        }
        if (taken != paidIds.size())
            return;
        ++reached["a second order of the same due under a paid trade"];
        if (chance(50)) {
            auto reply = post(*client, OrderService::kPayByNumberPath, { { "orderNo", trade } });
            log("payOrderByOrderNo " + trade + " by " + resident + " -> " + firstOf(reply, "list", "result"));
        } else {
            alipayNotice(trade, walletLinesOf[trade].empty() ? 1 : walletLinesOf[trade].front().second);
        }
    }

    // The wallet's notice of a trade as it posts it to the notify address, naming an amount.
    void alipayNotice(const std::string& trade, int64_t amount)
    {
        auto reply = post(*client, operatorstub::Books::kAlipayNotifyPath,
            { { "out_trade_no", trade }, { "trade_status", "TRADE_SUCCESS" }, { "total_fee", yuan(amount) } });
        log("wallet notice " + trade + " " + yuan(amount) + " -> " + reply.substr(0, 20));
    }

    // The home services' web shop takes an order of a service for a resident under a number of its own making;
    // now and then a number that another resident's trade holds (a number of their orders closed unpaid, which no
    // wallet paid), which then pays nothing of this order, whoever pays it.
    void orderHomeService(const std::string& resident, bool othersNumber = false)
    {
        auto orderId = "H" + std::to_string(++serial);
        HomeOrder made { resident, "HS" + std::to_string(serial), 2550 + static_cast<int64_t>(below(4)) * 1150, false };
        if (othersNumber || chance(60)) {
            std::map<std::string, bool> closedOf; // a number of another resident's orders -> all closed unpaid
            for (auto& order : op->read<OrderService>()->orders()) {
                if (order.owner == resident || seeded.count(field(order.fields, "orderId")))
                    continue;
                bool closed = field(order.fields, "state") == "已关闭" && field(order.fields, "ifPay") == "0";
                for (auto& number : { order.mainOrderNum, field(order.fields, "orderNum") }) {
                    if (number.empty())
                        continue;
                    auto [at, fresh] = closedOf.emplace(number, closed);
                    if (!fresh)
                        at->second = at->second && closed;
                }
            }
            std::vector<std::string> numbers;
            for (auto& [number, closed] : closedOf) {
                if (closed && !walletLinesOf.count(number) && !homeNumbers.count(number))
                    numbers.push_back(number);
            }
            if (!numbers.empty()) {
                made.number = pick(numbers);
                made.othersNumber = true;
                // The walk orders nothing more under it.
                std::erase(mainNumbers, made.number);
            }
        }
        homeNumbers.insert(made.number);
        auto reply = post(*client, kHomeServiceOrderPath,
            { { "orderId", orderId }, { "orderNo", made.number }, { "money", yuan(made.money) },
                { "memberId", resident }, { "goodsId", "70" } });
        log("home-service order " + orderId + " " + made.number + " " + yuan(made.money) + " for " + resident
            + (made.othersNumber ? " under another resident's number" : "") + " -> " + reply);
        // Refused while the store is full: the web shop has no such order.
        if (reply != "1")
            return;
        homeOrders[orderId] = made;
        ++reached[made.othersNumber ? "a home-service order under another resident's number" : "a home-service order"];
        // Mostly paid at once, from the order's page.
        if (othersNumber || chance(60))
            payHomeServiceOrder(orderId);
    }

    // A resident's wallet pays another resident's trade: the number of one of their open orders, paying exactly its
    // due, told by the wallet's notice; or, half the time, a home-service order the web shop takes from this
    // resident under a number another resident's trade holds, paid at once. Neither pays anything of the other's
    // orders nor of this one, and what it took is owed back to the resident who paid.
    void payAnothersTrade(const std::string& resident)
    {
        std::vector<std::pair<std::string, int64_t>> open; // another resident's unpaid trade and what it owes
        for (auto& other : residents) {
            if (other == resident)
                continue;
            auto orders = openOrdersOf(other);
            for (auto& order : orders) {
                auto trade = field(order.fields, "orderNum");
                if (trade.empty() || walletLinesOf.count(trade) || alipayPaid.count(trade) || homeNumbers.count(trade))
                    continue;
                int64_t due { 0 };
                for (auto& each : orders) {
                    if (!each.service && (field(each.fields, "orderNum") == trade || each.mainOrderNum == trade))
                        due += cents(field(each.fields, "money"));
                }
                if (order.service)
                    due = cents(field(order.fields, "money"));
                if (due > 0)
                    open.emplace_back(trade, due);
            }
        }
        if (open.empty() || chance(50)) {
            orderHomeService(resident, true);
            return;
        }
        auto [trade, due] = pick(open);
        alipayPaid.insert(trade);
        walletLine("alipay", trade, yuan(due), resident);
        walletLinesOf[trade].push_back({ resident, due });
        log("alipay " + trade + " " + yuan(due) + " by " + resident + ", another resident's trade");
        alipayNotice(trade, due);
        ++reached["a resident's wallet paying another resident's open trade"];
    }

    // The wallet's line of a payment by the resident, naming them, or nobody as an older wallet wrote it.
    void walletLine(const std::string& platform, const std::string& reference, const std::string& amount,
        const std::string& resident, bool named = true)
    {
        std::ofstream(ledger, std::ios::app) << platform << " " << reference << (amount.empty() ? "" : " " + amount)
                                             << (named ? " payer=" + resident : std::string()) << "\n";
        payers[platform + " " + reference] = resident;
        if (!named)
            namelessLines.insert(platform + " " + reference);
    }

    // The resident pays one of their home-service web orders from its page: the wallet pays its number (now and
    // then a cent short), and the page tells the operator ("payOrder", twice as the page does) or the wallet's
    // notice does.
    void payHomeService(const std::string& resident)
    {
        std::vector<std::string> mine, othersNumbers;
        for (auto& [id, made] : homeOrders) {
            auto order = op->read<operatorstub::HomeServicesService>()->order(id);
            if (made.resident == resident && order && !order->paid)
                (made.othersNumber ? othersNumbers : mine).push_back(id);
        }
        if (mine.empty() && othersNumbers.empty())
            return;
        // Half the time, when there is one, an order under another resident's number.
        payHomeServiceOrder(!othersNumbers.empty() && (mine.empty() || chance(50)) ? pick(othersNumbers) : pick(mine));
    }

    void payHomeServiceOrder(const std::string& orderId)
    {
        auto& made = homeOrders[orderId];
        auto& resident = made.resident;
        auto paid = chance(90) ? made.money : made.money - 1;
        if (alipayPaid.insert(made.number).second) {
            // Under another resident's number, now and then as an older wallet wrote it, naming nobody: then the
            // books alone must refuse it.
            walletLine("alipay", made.number, yuan(paid), resident, !made.othersNumber || chance(50));
            tradesPaidBy[resident].insert(made.number);
            walletLinesOf[made.number].push_back({ resident, paid });
            log("alipay " + made.number + " " + yuan(paid) + " by " + resident + " for home service " + orderId);
        }
        if (chance(70)) {
            for (int i = 0; i < 2; ++i) {
                auto reply = post(*client, OrderService::kPayPath, { { "orderId", orderId } });
                log("payOrder " + orderId + " by " + resident + " -> " + firstOf(reply, "list", "result"));
            }
        } else {
            alipayNotice(made.number, paid);
        }
        auto now = op->read<operatorstub::HomeServicesService>()->order(orderId);
        if (now && now->paid)
            ++reached["a home-service order paid"];
        else if (made.othersNumber && walletLinesOf[made.number].size() == 1)
            ++reached["another resident's number paid by this resident's wallet"];
    }

    // The app tells the operator of a payment, by the main number or an order's own; sometimes twice at once.
    void notice(const std::string& resident)
    {
        auto open = openOrdersOf(resident);
        if (open.empty())
            return;
        // Mostly the telling of a trade the resident's wallet paid, as the app tells it after paying.
        std::vector<std::pair<OrderService::Order, std::string>> walletPaid;
        for (auto& each : open) {
            for (auto& number : { each.mainOrderNum, field(each.fields, "orderNum") }) {
                if (!number.empty() && tradesPaidBy[resident].count(number))
                    walletPaid.emplace_back(each, number);
            }
        }
        std::string told;
        auto order = open.front();
        if (!walletPaid.empty() && chance(70)) {
            std::tie(order, told) = pick(walletPaid);
        } else {
            order = pick(open);
        }
        if (order.groupBuy) {
            askForTickets(resident, order);
            return;
        }
        if (order.service) {
            // Every other step the service-order pages' 去支付 tells it, under the pages' name of the order.
            bool fromPage = clockStep % 2 == 1;
            auto orderId
                = fromPage ? OrderService::pageId(field(order.fields, "orderId")) : field(order.fields, "orderId");
            auto reply = post(*client, OrderService::kPayPath, { { "orderId", orderId } });
            log("payOrder " + orderId + " by " + resident + " -> " + reply.substr(0, 60));
            if (fromPage)
                ++reached["a service order told from its page"];
            return;
        }
        auto number = told;
        if (number.empty())
            number = !order.mainOrderNum.empty() && chance(70) ? order.mainOrderNum : field(order.fields, "orderNum");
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
        for (auto& order : op->read<OrderService>()->orders()) {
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

    // The seller ships one of the resident's orders waiting to ship (paid, or cash on delivery), as the seller's
    // own office does: it then waits for the resident to confirm receipt.
    void ship(const std::string& resident)
    {
        if (!officeAtWork)
            return;
        std::vector<std::string> waiting;
        for (auto& order : op->read<OrderService>()->orders()) {
            if (order.owner == resident && !order.service && !order.groupBuy
                && !seeded.count(field(order.fields, "orderId")) && field(order.fields, "state") == "待发货")
                waiting.push_back(field(order.fields, "orderId"));
        }
        if (waiting.empty())
            return;
        auto orderId = pick(waiting);
        auto reply = post(*client, kOfficeShipPath, { { "orderId", orderId } });
        log("ship " + orderId + " of " + resident + " -> " + reply);
        check(reply == "1", "the office ships order " + orderId);
    }

    // The resident confirms receipt of one of the orders: only a delivered order can be, and it is then done.
    void confirmReceipt(const std::string& resident)
    {
        std::vector<OrderService::Order> mine;
        for (auto& order : op->read<OrderService>()->orders()) {
            if (order.owner == resident && !seeded.count(field(order.fields, "orderId")))
                mine.push_back(order);
        }
        if (mine.empty())
            return;
        // Mostly one that was delivered, when there is one.
        std::vector<OrderService::Order> delivered;
        for (auto& order : mine) {
            if (field(order.fields, "state") == "待收货")
                delivered.push_back(order);
        }
        auto order = !delivered.empty() && chance(70) ? pick(delivered) : pick(mine);
        auto orderId = field(order.fields, "orderId");
        bool wasDelivered = field(order.fields, "state") == "待收货";
        auto reply = post(*client, OrderService::kConfirmPath, { { "orderId", orderId }, { "userId", resident } });
        bool done = reply.find("<string>1</string>") != std::string::npos;
        log("confirm " + orderId + " (" + field(order.fields, "state") + ") by " + resident + " -> "
            + (done ? "1" : "0"));
        check(done == wasDelivered, "receipt of order " + orderId + " is confirmed exactly when it was delivered");
        auto now = op->read<OrderService>()->order(orderId);
        if (done)
            check(now && field(now->fields, "state") == "已完成", "a confirmed order " + orderId + " is done");
        // Cash paid on delivery: counted as paid, by no wallet.
        if (done && field(order.fields, "payment") == "1")
            paidInCash.insert(orderId);
        if (done)
            ++confirmed;
    }

    // The resident redeems a coupon code or a gift pack's code: its coupons join the resident's usable ones (a
    // welfare coupon of ¥500, a ¥15 one, and a spend-and-save one from ¥100 that a booking's price never reaches).
    void redeemCode(const std::string& resident)
    {
        auto code = chance(50) ? "GB2026WELFARE" : "PACK2026@7788";
        auto reply = post(*client, "kvtapp/rest/goodsModuleInfo/checkCouponsForUser",
            { { "userId", resident }, { "couponsCode", code } });
        log(std::string("redeem ") + code + " by " + resident + " -> " + firstOf(reply, "list", "result"));
    }

    void addToCart(const std::string& resident)
    {
        auto& goods = pick(shelf);
        post(*client, "kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder",
            { { "userId", resident }, { "projectId", "7" }, { "goodsId", goods.field("goodsId") }, { "goodsModel", "" },
                { "goodsNum", std::to_string(1 + below(3)) } });
        log("cart " + goods.field("goodsId") + " for " + resident);
    }

    // The amount an order paid: a group-buy order its "payMoney", any other its "money".
    static int64_t paidBy(const OrderService::Order& order)
    {
        return cents(field(order.fields, order.groupBuy ? "payMoney" : "money"));
    }

    void applyForAfterSale(const std::string& resident)
    {
        std::vector<OrderService::Order> paid;
        for (auto& order : op->read<OrderService>()->orders()) {
            if (order.owner == resident && !order.service && !order.groupBuy && field(order.fields, "ifPay") != "0"
                && !seeded.count(field(order.fields, "orderId")))
                paid.push_back(order);
        }
        if (paid.empty())
            return;
        // Half the time one line of an order, mostly one whose coupons took money off, which the line's share
        // must bear.
        std::vector<OrderService::Order> discounted;
        for (auto& each : paid) {
            auto id = field(each.fields, "orderId");
            if (linesOf.count(id) && worthOf[id] > 0)
                discounted.push_back(each);
        }
        if (chance(70)) {
            auto& order = !discounted.empty() && chance(70) ? pick(discounted) : pick(paid);
            if (linesOf.count(field(order.fields, "orderId"))) {
                applyForLine(resident, order);
                return;
            }
        }
        auto& order = pick(paid);
        auto orderId = field(order.fields, "orderId");
        auto money = cents(field(order.fields, "money"));
        // The whole amount, a part of it, or a cent more than was paid, which must be refused.
        auto refund = money;
        auto kind = below(10);
        if (kind < 3 && money > 1)
            refund = 1 + static_cast<int64_t>(below(static_cast<size_t>(money - 1)));
        else if (kind == 3)
            refund = money + 1;
        auto reply = post(*client, operatorstub::AfterSaleService::kSavePath,
            { { "orderId", orderId }, { "goodsId", "" }, { "userid", resident },
                { "sellerId", field(order.fields, "sellerId") }, { "afterSalesType", "2" }, { "afterSalesReason", "1" },
                { "refundAmount", yuan(refund) }, { "details", "不要了" } });
        auto result = firstOf(reply, "list", "result");
        log("after-sale " + orderId + " for " + yuan(refund) + " of " + yuan(money) + " by " + resident + " -> "
            + result + " " + firstOf(reply, "list", "msg"));
        check(result != "1" || refund <= money, "a refund of more than was paid is refused");
        if (result == "1")
            ++applied;
    }

    // An after-sale of some units of one line, as the line's 申请售后 sends it, naming the line's goods and seller:
    // the most the line's share of the coupons leaves, a cent more, or the line's full price, the last two refused
    // when past that bound.
    void applyForLine(const std::string& resident, const OrderService::Order& order)
    {
        auto orderId = field(order.fields, "orderId");
        auto& lines = linesOf[orderId];
        auto& line = pick(lines);
        auto units = 1 + static_cast<int64_t>(below(static_cast<size_t>(std::max<int64_t>(1, line.units))));
        auto bound = walkLineRefundBound(lines, cents(field(order.fields, "money")), units, line.goodsId);
        auto kind = below(10);
        auto refund = kind < 4 ? bound : kind < 7 ? bound + 1 : line.unitCents * units;
        if (refund <= 0)
            return;
        auto reply = post(*client, operatorstub::AfterSaleService::kSavePath,
            { { "orderId", orderId }, { "goodsId", line.goodsId }, { "userid", resident },
                { "sellerId", field(order.fields, "sellerId") }, { "afterSalesType", "2" }, { "afterSalesReason", "1" },
                { "refundAmount", yuan(refund) }, { "returnGoodsNum", std::to_string(units) }, { "details", "坏了" } });
        auto result = firstOf(reply, "list", "result");
        log("line after-sale " + orderId + " " + std::to_string(units) + " units for " + yuan(refund) + " (bound "
            + yuan(bound) + ") by " + resident + " -> " + result + " " + firstOf(reply, "list", "msg"));
        check(result != "1" || refund <= bound,
            "a line's refund of " + yuan(refund) + " past its share " + yuan(bound) + " is refused");
        if (result == "1") {
            ++applied;
            ++lineAfterSales;
        }
    }

    // A refund of some of a paid group-buy order's tickets, as the tickets page sends it: unused tickets at
    // their share of what the order paid, rounded to the cent; a cent past it, a ticket not unused, a ticket
    // named twice or another resident's order must be refused.
    void refundTickets(const std::string& resident)
    {
        std::vector<OrderService::Order> withTickets;
        for (auto& order : op->read<OrderService>()->orders()) {
            if (order.groupBuy && !seeded.count(field(order.fields, "orderId")) && field(order.fields, "ifPay") == "1"
                && (order.owner == resident || chance(5)))
                withTickets.push_back(order);
        }
        if (withTickets.empty())
            return;
        // Mostly an order with a ticket refunded or being refunded, when there is one: such a ticket is not
        // refunded again.
        std::vector<OrderService::Order> refunding;
        for (auto& each : withTickets) {
            auto tickets = walkTicketsOf(field(each.fields, "gbTickets"));
            if (std::any_of(tickets.begin(), tickets.end(), [](auto& ticket) { return ticket.second != "0"; }))
                refunding.push_back(each);
        }
        auto order = !refunding.empty() && chance(50) ? pick(refunding) : pick(withTickets);
        if (walkTicketsOf(field(order.fields, "gbTickets")).empty() && order.owner == resident) {
            // The tickets page asks for the tickets of a paid order that has none yet.
            askForTickets(resident, order);
            if (auto now = op->read<OrderService>()->order(field(order.fields, "orderId")))
                order = *now;
        }
        auto tickets = walkTicketsOf(field(order.fields, "gbTickets"));
        std::vector<std::string> unused, other;
        for (auto& [id, status] : tickets)
            (status == "0" ? unused : other).push_back(id);
        auto quantity = std::strtoll(field(order.fields, "quantity").c_str(), nullptr, 10);
        auto paid = paidBy(order);
        auto kind = below(10);
        std::vector<std::string> named;
        std::string mustRefuse = order.owner != resident ? "another resident's order" : "";
        if (kind < 3 && !other.empty()) {
            named = { pick(other) };
            mustRefuse = "a ticket not unused";
        } else if (!unused.empty()) {
            // Mostly one ticket at a time, as a resident gives back tickets one by one.
            auto count = chance(60) ? 1 : 1 + below(unused.size());
            named.assign(unused.begin(), unused.begin() + static_cast<long>(count));
            if (kind == 3) {
                named.push_back(named.front());
                mustRefuse = "a ticket named twice";
            }
        }
        if (named.empty() || quantity <= 0)
            return;
        auto count = static_cast<int64_t>(mustRefuse == "a ticket named twice" ? named.size() - 1 : named.size());
        // Their share, rounded to the cent (half up): at most this is refunded.
        auto share = (2 * paid * count + quantity) / (2 * quantity);
        bool pastShare = kind >= 4 && kind <= 6;
        auto refund = pastShare ? share + 1 : share;
        if (pastShare && mustRefuse.empty())
            mustRefuse = "a refund past the tickets' share";
        if (refund <= 0)
            return;
        std::string ids;
        for (auto& id : named)
            ids += (ids.empty() ? "" : ",") + id;
        auto reply = post(*client, operatorstub::AfterSaleService::kSavePath,
            { { "orderId", field(order.fields, "orderId") }, { "userid", resident }, { "afterSalesType", "2" },
                { "afterSalesReason", "1" }, { "refundAmount", yuan(refund) }, { "allTicketsId", ids },
                { "returnGoodsNum", std::to_string(named.size()) }, { "details", "" } });
        auto result = firstOf(reply, "list", "result");
        log("ticket refund " + field(order.fields, "orderId") + " [" + ids + "] of " + std::to_string(quantity)
            + " for " + yuan(refund) + " of " + yuan(paid) + " by " + resident + " -> " + result + " "
            + firstOf(reply, "list", "msg"));
        check(result != "1" || mustRefuse.empty(), "a ticket refund with " + mustRefuse + " is refused");
        if (result == "1")
            ++ticketRefunds;
    }

    // The seller answers one open after-sale application, as the seller's office does.
    void answerAfterSale()
    {
        if (!officeAtWork)
            return;
        std::vector<std::string> open;
        for (auto& application : op->read<operatorstub::AfterSaleService>()->applications()) {
            if (application.state == operatorstub::AfterSaleService::State::Open)
                open.push_back(application.afterSalesId);
        }
        if (open.empty())
            return;
        auto id = pick(open);
        bool approve = chance(70);
        auto reply = post(*client, kOfficeAnswerPath, { { "afterSalesId", id }, { "approve", approve ? "1" : "0" } });
        log(std::string(approve ? "approve " : "refuse ") + id + " -> " + reply);
        check(reply == "1", "an open after-sale application can be answered");
        ++answered;
    }

    // Refunds asked never come to more than the order's payment, each application on its own and an order's open
    // and approved ones together; a line's refund is at most its share; a ticket is refunded at most once, and
    // a ticket refunded or being refunded is not usable.
    void checkRefunds(const std::map<std::string, const OrderService::Order*>& byId)
    {
        std::map<std::string, int64_t> held, heldOfLine; // by order; by order and goods of a line
        std::map<std::string, std::string> ticketTakenBy;
        for (auto& application : op->read<operatorstub::AfterSaleService>()->applications()) {
            if (seeded.count(application.orderId))
                continue;
            auto found = byId.find(application.orderId);
            check(found != byId.end() && found->second && field(found->second->fields, "ifPay") == "1",
                [&] { return "after-sale " + application.afterSalesId + " is of a paid order"; });
            if (found == byId.end() || !found->second)
                continue;
            auto& order = *found->second;
            auto paid = paidBy(order);
            auto asked = cents(application.refundAmount);
            check(asked <= paid,
                [&] { return "after-sale " + application.afterSalesId + " asks at most what was paid"; });
            using State = operatorstub::AfterSaleService::State;
            bool live = application.state == State::Open || application.state == State::Approved;
            if (live)
                held[application.orderId] += asked;
            if (!application.ticketIds.empty()) {
                auto quantity = std::strtoll(field(order.fields, "quantity").c_str(), nullptr, 10);
                auto count = static_cast<int64_t>(application.ticketIds.size());
                check(quantity > 0 && 2 * asked * quantity <= 2 * paid * count + quantity, [&] {
                    return "ticket refund " + application.afterSalesId
                        + " asks at most its tickets' share of what was paid";
                });
                auto tickets = walkTicketsOf(field(order.fields, "gbTickets"));
                for (auto& id : application.ticketIds) {
                    if (live) {
                        auto [at, fresh] = ticketTakenBy.emplace(id, application.afterSalesId);
                        check(fresh, [&, &at = at] {
                            return "ticket " + id + " is refunded once, not by " + at->second + " and "
                                + application.afterSalesId;
                        });
                    }
                    auto ticket
                        = std::find_if(tickets.begin(), tickets.end(), [&](auto& each) { return each.first == id; });
                    check(ticket != tickets.end() && (!live || ticket->second != "0"),
                        [&] { return "ticket " + id + " refunded by " + application.afterSalesId + " is not usable"; });
                }
            } else if (!application.returnGoodsNum.empty() && linesOf.count(application.orderId)) {
                auto units = std::strtoll(application.returnGoodsNum.c_str(), nullptr, 10);
                auto bound = walkLineRefundBound(linesOf[application.orderId], paid, units, application.goodsId);
                check(asked <= bound, [&] {
                    return "line after-sale " + application.afterSalesId + " asks " + yuan(asked)
                        + ", at most the line's " + yuan(bound) + " after its share of the coupons";
                });
                if (live && !application.goodsId.empty())
                    heldOfLine[application.orderId + " " + application.goodsId] += asked;
            }
        }
        // A line's open and approved refunds together ask at most its share of what the order paid.
        for (auto& [line, total] : heldOfLine) {
            auto orderId = line.substr(0, line.find(' '));
            auto goodsId = line.substr(line.find(' ') + 1);
            auto& lines = linesOf[orderId];
            auto found = std::find_if(lines.begin(), lines.end(), [&](auto& each) { return each.goodsId == goodsId; });
            auto share = found == lines.end()
                ? 0
                : walkLineRefundBound(lines, paidBy(*byId.at(orderId)), found->units, goodsId);
            check(total <= share, [&, &orderId = orderId, &total = total] {
                return "the open and approved refunds of line " + goodsId + " of order " + orderId + " (" + yuan(total)
                    + ") come to at most its share of what was paid (" + yuan(share) + ")";
            });
        }
        for (auto& [orderId, total] : held) {
            check(total <= paidBy(*byId.at(orderId)), [&, &orderId = orderId, &total = total] {
                return "the open and approved refunds of order " + orderId + " (" + yuan(total)
                    + ") come to at most what " + "was paid (" + yuan(paidBy(*byId.at(orderId))) + ")";
            });
        }
    }

    void restart(bool killed = false)
    {
        // Stopped first, so that nothing more comes in (a platform's notice told again) between what the books held
        // and the stop.
        op->server.stop();
        auto before = snapshot();
        start(killed);
        log(killed ? "the operator killed and started again" : "restart");
        if (!op || !op->started)
            return;
        auto after = snapshot();
        // Held whether or not the store is full: a restart comes back to the books as they were.
        checkingBooks = true;
        if (before != after) {
            // The first line that reads otherwise.
            std::istringstream was(before), is(after);
            std::string wasLine, isLine;
            while (std::getline(was, wasLine) && std::getline(is, isLine) && wasLine == isLine) { }
            check(
                false, "after a restart the store reads the same; it read \"" + wasLine + "\", now \"" + isLine + "\"");
        }
        checkingBooks = false;
        if (officeAtWork)
            ++reached["restart with the office at work"];
        auto has = [&](const std::string& kind) { return before.find("\n" + kind + " ") != std::string::npos; };
        if (has("record") && has("after-sale") && before.find("ticketId") != std::string::npos)
            ++reached["restart with bill records, tickets and after-sales"];
    }

    // What the books hold, as text that two runs can compare.
    // Without what the books only read from the wallet's ledger when told so: the ledger is the platforms' record in
    // the wallet's own file, not the store, and a restart reads it again the same. Its lines, which of them pay a
    // trade paid before (duplicates) and which were given back (the refund lines the books write to the ledger, which
    // is not the store, so that they are written with the store full too) are the ledger's; a payment is the store's
    // only once it paid orders, which its road keeps.
    std::string snapshot(bool ledgerRead = true)
    {
        Operator::Look look(*op);
        std::string text;
        for (auto& order : op->read<OrderService>()->orders()) {
            text += order.owner + "|" + order.mainOrderNum + "|";
            for (auto& [key, value] : order.fields) {
                if (key != "createDate")
                    text += key + "=" + value + ";";
            }
            text += "\n";
        }
        for (auto& payment : op->read<OrderService>()->payments()) {
            if (!ledgerRead && payment.paidOrderIds.empty())
                continue;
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
        // The bill and prepayment records, the houses' bill lines and prepaid balance, the after-sales and their
        // answers, and the home-service web orders.
        auto& charges = op->services.module<operatorstub::ChargeRecordService>();
        for (auto& record : charges.payments()) {
            text += "record " + record.paySerNo + " " + record.buildingId + " " + record.ownerId + " "
                + record.payMentAmount + " " + record.payMentDate + " " + record.state + "\n";
        }
        for (auto* id : { "B7-3-1202", "B7-5-0303" }) {
            if (auto building = charges.building(id)) {
                text += std::string("house ") + id + " " + building->prepaidAmount;
                for (auto& bill : building->bills)
                    text += " " + bill.receivableId + "=" + bill.billType;
                text += "\n";
            }
        }
        for (auto& application : op->read<operatorstub::AfterSaleService>()->applications()) {
            text += "after-sale " + application.afterSalesId + " " + application.orderId + " "
                + application.refundAmount + " " + application.returnGoodsNum + " "
                + std::to_string(static_cast<int>(application.state));
            for (auto& ticket : application.ticketIds)
                text += " " + ticket;
            text += "\n";
        }
        auto& homeServices = op->services.module<operatorstub::HomeServicesService>();
        for (auto& [id, made] : homeOrders) {
            auto order = homeServices.order(id);
            text += "home-service " + id
                + (order ? " " + order->orderNo + " " + order->money + " " + order->memberId
                            + (order->paid ? " paid" : " unpaid")
                         : std::string(" missing"))
                + "\n";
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
            auto list
                = XmlReader::getArrayFromXML(op->read<OrderService>()->listPage(request, service).body, "crmOrder");
            for (auto& order : list)
                ids.insert(order["orderId"]);
            if (list.size() < 100)
                return ids;
        }
    }

    // The resident's group-buy orders, paid and unpaid, as the group-buy order list answers them.
    std::set<std::string> listedGroupBuys(const std::string& resident)
    {
        std::set<std::string> ids;
        for (int page = 1;; ++page) {
            operatorstub::RecordedRequest request;
            request.method = "GET";
            request.params = { { "userId", resident }, { "pageNum", std::to_string(page) }, { "perSize", "100" } };
            auto list = XmlReader::getArrayFromXML(
                op->read<operatorstub::GroupBuyService>()->getOrderListForGroupBuy(request).body, "groupBuyOrder");
            for (auto& order : list)
                ids.insert(order["orderId"]);
            if (list.size() < 100)
                return ids;
        }
    }

    void checkBooks()
    {
        Operator::Look look(*op);
        auto orders = op->read<OrderService>()->orders();
        auto payments = op->read<OrderService>()->payments();
        std::map<std::string, operatorstub::ChargeRecordService::Payment> bills, webRecords;
        for (auto& record : op->read<operatorstub::ChargeRecordService>()->payments()) {
            if (billTrades.count(record.paySerNo)
                && (!webDues.count(record.paySerNo) || registeredUnder.count(record.paySerNo)))
                bills[record.paySerNo] = record;
            else if (webDues.count(record.paySerNo))
                webRecords[record.paySerNo] = record;
        }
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
                check(fresh || at->second == order.owner,
                    [&, &number = number] { return "number " + number + " is one resident's"; });
            }
        }

        std::map<std::string, int> paymentsOf;
        std::set<std::string> tradesPaid;
        int64_t taken { 0 };
        std::set<std::string> tradesTaken;
        for (auto& payment : payments) {
            auto line = payment.platform + " " + payment.reference;
            // Every wallet line pays its own orders, is a duplicate or another resident's payment owed back, or
            // waits unused (checkOwedBack); one per trade is more than a duplicate or a stray, and a second
            // payment of a paid trade is a duplicate.
            if (!payment.tradeNo.empty() && !payment.duplicate && !payment.stray)
                check(tradesTaken.insert(payment.tradeNo).second,
                    [&] { return "trade " + payment.tradeNo + " has one payment that is not a duplicate"; });
            check(!mustBeDuplicate.count(line) || payment.duplicate,
                [&] { return "the second payment " + line + " of a paid trade is a duplicate"; });
            if (payment.paidOrderIds.empty())
                continue;
            check(!payment.duplicate, "a duplicate payment pays nothing");
            check(tradesPaid.insert(payment.tradeNo).second,
                [&] { return "trade " + payment.tradeNo + " is paid once"; });
            int64_t due { 0 };
            auto payer = payers[payment.platform + " " + payment.reference];
            for (auto& id : payment.paidOrderIds) {
                ++paymentsOf[id];
                paidByWallet.insert(id);
                if (id.starts_with("bill-") && webDues.count(id.substr(5)) && !registeredUnder.count(id.substr(5))) {
                    // The lines of a web bill page: the serial's own resident paid what the house owed then.
                    auto serial = id.substr(5);
                    auto& webDue = webDues[serial];
                    check(serial == payment.tradeNo && webRecords.count(serial), [&] {
                        return "payment of " + payment.tradeNo + " pays the web bill record of its own serial number";
                    });
                    check(webDue.resident == payer,
                        [&, &serial = serial] { return "web bill " + serial + " is paid by its own resident"; });
                    due += webDue.owed;
                    continue;
                }
                if (id.starts_with("web-")) {
                    // A home-service web order: its own number, its own resident, its own amount, and never under
                    // a number that was another resident's trade.
                    auto made = homeOrders.find(id.substr(4));
                    check(made != homeOrders.end() && made->second.number == payment.tradeNo, [&] {
                        return "payment of " + payment.tradeNo + " pays the home-service order of its own number";
                    });
                    if (made == homeOrders.end())
                        continue;
                    due += made->second.money;
                    check(made->second.resident == payer, [&, &id = id] {
                        return "home-service order " + id + " is paid by its own resident, not " + payer;
                    });
                    check(!made->second.othersNumber, [&, &id = id] {
                        return "home-service order " + id + " is not paid by " + payment.tradeNo
                            + ", another resident's trade";
                    });
                    continue;
                }
                if (id.starts_with("bill-")) {
                    // A bill record: its own serial number, its own resident, its own amount.
                    auto record = bills.find(id.substr(5));
                    check(record != bills.end() && id.substr(5) == payment.tradeNo, [&] {
                        return "payment of " + payment.tradeNo + " pays the bill record of its own serial number";
                    });
                    if (record == bills.end())
                        continue;
                    due += cents(record->second.payMentAmount);
                    check(record->second.ownerId == payer,
                        [&, &id = id] { return "bill record " + id + " is paid by its own resident"; });
                    continue;
                }
                auto* order = byId[id];
                if (!order) {
                    check(false, "a payment pays an order that exists");
                    continue;
                }
                due += cents(field(order->fields, "money"));
                check(order->owner == payer,
                    [&, &id = id] { return "order " + id + " is paid by its own resident, not " + payer; });
                check(field(order->fields, "orderNum") == payment.tradeNo || order->mainOrderNum == payment.tradeNo,
                    [&, &id = id] { return "order " + id + " is paid by a payment of its own numbers"; });
            }
            check(!payment.cents || *payment.cents == due,
                [&] { return "payment of " + payment.tradeNo + " took the orders' due"; });
            taken += payment.cents.value_or(due);
        }
        int64_t dues { 0 };
        for (auto& order : orders) {
            auto id = field(order.fields, "orderId");
            if (seeded.count(id) || field(order.fields, "ifPay") == "0")
                continue;
            auto money = cents(field(order.fields, "money"));
            auto count = paymentsOf[id];
            if (field(order.fields, "payment") == "1" && count == 0) {
                // Paid on delivery, in cash: only once received, unless its coupons left nothing to pay.
                check(money == 0 || paidInCash.count(id) > 0,
                    [&, &id = id] { return "order " + id + " paid in cash was received"; });
                continue;
            }
            dues += money;
            check(count == 1 || (money == 0 && count == 0),
                [&, &id = id] { return "paid order " + id + " has exactly one payment"; });
        }
        // Each submitted order took what its coupons are worth by their own terms, and is due the rest.
        for (auto& order : orders) {
            auto id = field(order.fields, "orderId");
            auto worth = worthOf.find(id);
            if (worth == worthOf.end())
                continue;
            check(cents(field(order.fields, "couponsMoney")) == worth->second, [&, &id = id] {
                return "order " + id + " took " + field(order.fields, "couponsMoney") + " for coupons worth "
                    + yuan(worth->second);
            });
            check(cents(field(order.fields, "money")) == goodsOf[id] - worth->second, [&, &id = id] {
                return "order " + id + " is due " + yuan(goodsOf[id] - worth->second) + ", not "
                    + field(order.fields, "money");
            });
        }
        // An older page's order is due the amount the page showed, special units included.
        for (auto& order : orders) {
            auto id = field(order.fields, "orderId");
            auto shown = olderDue.find(id);
            if (shown != olderDue.end())
                check(cents(field(order.fields, "money")) == shown->second, [&, &id = id] {
                    return "older page's order " + id + " is due " + yuan(shown->second) + ", not "
                        + field(order.fields, "money");
                });
        }
        // A bill record is confirmed exactly when a payment of its trade paid it.
        for (auto& [trade, record] : bills) {
            auto count = paymentsOf["bill-" + trade];
            check(count == (record.state == "2" ? 1 : 0),
                [&, &trade = trade] { return "bill record " + trade + " is confirmed by one payment"; });
            if (record.state == "2")
                dues += cents(record.payMentAmount);
            checkRecord(trade, record);
        }
        for (auto& [serial, record] : webRecords)
            dues += cents(record.payMentAmount);
        // A home-service web order is paid exactly when one payment paid it.
        auto& homeServices = op->services.module<operatorstub::HomeServicesService>();
        for (auto& [id, made] : homeOrders) {
            auto order = homeServices.order(id);
            bool paid = order && order->paid;
            check(paymentsOf["web-" + id] == (paid ? 1 : 0), [&, &id = id] {
                return "home-service order " + id + (paid ? " paid" : " unpaid") + " has "
                    + std::to_string(paymentsOf["web-" + id]) + " payments";
            });
            if (paid)
                dues += made.money;
        }
        checkOwedBack(payments);
        checkWebBills(payments, webRecords);
        checkBillLines();
        check(taken == dues, [&] {
            return "what the wallet took (" + yuan(taken) + ") is the dues of the paid orders (" + yuan(dues) + ")";
        });

        // Every accepted order is in its resident's list and no one else's. The lists change only with the orders
        // the operator holds: they are read again when it holds more, or has started again.
        auto listsOf = std::to_string(orders.size()) + " " + std::to_string(starts);
        for (auto& resident : listsRead == listsOf ? std::vector<std::string>() : residents) {
            auto goods = listed(resident, false);
            auto services = listed(resident, true);
            auto groupBuys = listedGroupBuys(resident);
            for (auto& [id, owner] : accepted) {
                auto* order = byId[id];
                bool service = order && order->service;
                bool shown = (order && order->groupBuy ? groupBuys : service ? services : goods).count(id) > 0;
                check(shown == (owner == resident), [&, &id = id, &owner = owner] {
                    return "order " + id + " of " + owner + " in the list of " + resident;
                });
            }
        }

        listsRead = listsOf;
        checkCouponsAndSpecials(orders);
        checkRefunds(byId);
    }

    // Every wallet line pays its own orders (checked with the orders), waits for its own trade's road, or is owed
    // back to its payer (a line naming nobody, to the resident whose trade it is): every second payment of a trade,
    // every payment refused for its amount, every payment of another resident's trade; besides them only payments
    // that paid nothing (their trade's order closed or settled by another payment). What is owed back left by the
    // refund road, once: one refund line of it in the ledger, and none of anything else.
    void checkOwedBack(const std::vector<operatorstub::Books::Payment>& payments)
    {
        auto& books = op->read<OrderService>()->books();
        std::set<std::string> mustOwe, owed;
        std::set<size_t> owedLines;
        for (auto& payment : payments) {
            if (payment.duplicate || payment.refused || payment.stray)
                mustOwe.insert(payment.platform + " " + payment.reference);
        }
        for (auto& payment : books.owedBack()) {
            auto line = payment.platform + " " + payment.reference;
            owed.insert(line);
            owedLines.insert(payment.ledgerLine);
            check(payment.paidOrderIds.empty(), [&] { return "the payment " + line + " owed back paid no order"; });
            auto owedTo = namelessLines.count(line) ? books.ownerOf(payment.tradeNo) : payers[line];
            check(payment.owner == owedTo, [&] {
                return "the payment " + line + " is owed back to " + owedTo + ", who paid it, not to " + payment.owner;
            });
            check(payment.refunded, [&] { return "the payment " + line + " owed back is refunded"; });
        }
        for (auto& line : mustOwe)
            check(owed.count(line) > 0,
                [&] { return "the books owe back the payment " + line + ", which can pay nothing"; });
        // The platforms tell every payment of the ledger, whatever became of the app that paid: within a bounded
        // number of steps each is applied or owed back (a line naming nobody may wait for the trade's resident).
        for (auto& payment : payments) {
            auto line = payment.platform + " " + payment.reference;
            auto seen = firstSeen.emplace(payment.ledgerLine, stepsWithRoom).first->second;
            if (namelessLines.count(line) || !payment.paidOrderIds.empty() || owed.count(line))
                continue;
            check(stepsWithRoom - seen < kPlatformPeriod, [&] {
                return "the payment " + line + " on ledger line " + std::to_string(payment.ledgerLine)
                    + " is applied or owed back within " + std::to_string(kPlatformPeriod) + " steps";
            });
        }
        for (auto& payment : payments) {
            auto line = payment.platform + " " + payment.reference;
            if (!payment.paidOrderIds.empty() || owed.count(line))
                continue;
            auto owner = books.ownerOf(payment.tradeNo);
            check(namelessLines.count(line) || owner.empty() || owner == payers[line], [&, &owner = owner] {
                return "the payment " + line + " of " + payers[line] + " waits for nothing: its trade is " + owner
                    + "'s";
            });
        }
        std::map<std::string, int> applying;
        for (auto& payment : payments) {
            if (!payment.paidOrderIds.empty())
                check(++applying[payment.tradeNo] == 1,
                    [&] { return "trade " + payment.tradeNo + " applies one payment"; });
        }
        std::map<size_t, int> refunds;
        std::ifstream file(ledger);
        for (std::string text; std::getline(file, text);) {
            auto at = text.find(" line=");
            if (text.starts_with("refund ") && at != std::string::npos)
                ++refunds[std::strtoull(text.c_str() + at + 6, nullptr, 10)];
        }
        for (auto& [number, count] : refunds) {
            check(count == 1, [&, &count = count, &number = number] {
                return "the payment on ledger line " + std::to_string(number) + " is refunded once, not "
                    + std::to_string(count) + " times";
            });
            check(owedLines.count(number) > 0, [&, &number = number] {
                return "the payment on ledger line " + std::to_string(number) + " is refunded only as it is owed back";
            });
        }
        if (!owed.empty())
            ++reached["who is owed a second payment back"];
    }

    // A bill or prepayment record is confirmed only by a wallet line of its own trade, by its own resident, of its
    // own amount, as the test wrote the ledger; once confirmed it stays so, and a serial number keeps one record.
    void checkRecord(const std::string& trade, const operatorstub::ChargeRecordService::Payment& record)
    {
        size_t kept { 0 };
        for (auto& each : op->read<operatorstub::ChargeRecordService>()->payments())
            kept += each.paySerNo == trade ? 1 : 0;
        check(kept == 1, [&, &trade = trade] {
            return "the serial number " + trade + " keeps one payment record, not " + std::to_string(kept);
        });
        if (record.state != "2") {
            check(!recordsConfirmed.count(trade),
                [&, &trade = trade] { return "payment record " + trade + " once confirmed stays confirmed"; });
            return;
        }
        recordsConfirmed.insert(trade);
        auto& lines = walletLinesOf[trade];
        bool paidByOwner = std::any_of(lines.begin(), lines.end(),
            [&](auto& line) { return line.first == record.ownerId && line.second == cents(record.payMentAmount); });
        check(paidByOwner, [&, &record = record, &trade = trade] {
            return "payment record " + trade + " of " + record.ownerId + " for " + record.payMentAmount
                + " is confirmed by a wallet line of its trade, resident and amount";
        });
    }

    // A serial of the web bill pages pays once: the wallet's first line of it is the one that may pay, every
    // later one is a duplicate, and the ledger holds no line of it that its resident did not pay (none for a
    // tampered, another resident's or cancelled order at the cashier). Its record is kept only when that line,
    // by the serial's resident, paid exactly what the house owed when its page was opened, and then every line
    // the house owed then is paid.
    void checkWebBills(const std::vector<operatorstub::Books::Payment>& payments,
        const std::map<std::string, operatorstub::ChargeRecordService::Payment>& webRecords)
    {
        auto& charges = op->services.module<operatorstub::ChargeRecordService>();
        std::map<std::string, size_t> kept;
        for (auto& record : charges.payments())
            kept[record.paySerNo] += webDues.count(record.paySerNo);
        for (auto& [serial, due] : webDues) {
            size_t lines { 0 }, used { 0 };
            for (auto& payment : payments) {
                if (payment.tradeNo != serial)
                    continue;
                check(payment.duplicate == (lines > 0), [&, &serial = serial] {
                    return "only the first wallet line of " + serial + " may pay; a later one is a duplicate";
                });
                ++lines;
                if (payment.paidOrderIds.empty())
                    continue;
                ++used;
                check(payment.paidOrderIds == std::vector<std::string> { "bill-" + serial },
                    [&, &serial = serial] { return "the payment of " + serial + " pays its own bill record alone"; });
            }
            auto& paid = walletLinesOf[serial];
            check(lines == paid.size(), [&, &serial = serial] {
                return "the ledger holds " + std::to_string(paid.size()) + " wallet lines of " + serial + ", not "
                    + std::to_string(lines);
            });
            check(kept[serial] <= 1, [&, &serial = serial] { return "the serial " + serial + " keeps one record"; });
            if (registeredUnder.count(serial))
                continue;
            auto record = webRecords.find(serial);
            if (record == webRecords.end()) {
                check(used == 0, [&, &serial = serial] {
                    return "the wallet's payment of " + serial + " paid nothing without its record";
                });
                continue;
            }
            check(used == 1, [&, &serial = serial] {
                return "the record of " + serial + " was paid by the wallet's payment of it";
            });
            check(record->second.buildingId == due.buildingId && record->second.ownerId == due.resident
                    && cents(record->second.payMentAmount) == due.owed,
                [&, &due = due, &serial = serial] {
                    return "the record of " + serial + " is its resident's, of its house, for " + yuan(due.owed);
                });
            check(!paid.empty() && paid.front().first == due.resident && paid.front().second == due.owed,
                [&, &due = due, &serial = serial] {
                    return "the bill lines of " + serial + " were paid by the wallet's line of its due "
                        + yuan(due.owed);
                });
            auto house = charges.building(due.buildingId);
            for (auto& bill : house ? house->bills : std::vector<operatorstub::ChargeRecordService::Bill> {})
                check(!due.lines.count(bill.receivableId) || bill.billType == "1",
                    [&, &serial = serial] { return "bill line " + bill.receivableId + " of " + serial + " is paid"; });
        }
    }

    static int64_t prepaidOf(const operatorstub::ChargeRecordService::Building& building)
    {
        return building.prepaidAmount.empty() ? 0 : cents(building.prepaidAmount);
    }

    // A bill line unpaid when the walk began is paid only with money, and the money of a confirmed record lands on
    // its house: for every house, what its confirmed records of the walk took is the lines paid since (but those of
    // its web bill pages' settled serials) and what its prepaid balance grew by.
    void checkBillLines()
    {
        auto& charges = op->services.module<operatorstub::ChargeRecordService>();
        std::map<std::string, int64_t> confirmedOf, paidOf;
        std::set<std::string> paidOnTheWeb;
        for (auto& record : charges.payments()) {
            bool web = webDues.count(record.paySerNo) && !registeredUnder.count(record.paySerNo);
            if (billTrades.count(record.paySerNo) && !web && record.state == "2")
                confirmedOf[record.buildingId] += cents(record.payMentAmount);
            if (web) {
                for (auto& line : webDues[record.paySerNo].lines)
                    paidOnTheWeb.insert(record.buildingId + "|" + line);
            }
        }
        for (auto* id : { "B7-3-1202", "B7-5-0303" }) {
            auto building = charges.building(id);
            if (!building)
                continue;
            for (auto& bill : building->bills) {
                auto key = std::string(id) + "|" + bill.receivableId;
                if (billsUnpaidAtStart.count(key) && bill.billType == "1" && !paidOnTheWeb.count(key))
                    paidOf[id] += billsUnpaidAtStart[key];
            }
            auto prepaid = prepaidOf(*building) - prepaidAtStart[id];
            check(paidOf[id] + prepaid == confirmedOf[id], [&, &id = id] {
                return std::string("what the confirmed records of ") + id + " took (" + yuan(confirmedOf[id])
                    + ") is the bill lines they paid (" + yuan(paidOf[id]) + ") and what went to its prepaid balance ("
                    + yuan(prepaid) + ")";
            });
            if (confirmedOf[id] > 0)
                ++reached["confirmed records landing on their house"];
        }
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
                auto id = field(order.fields, "orderId");
                if (order.owner == resident && bookingSpends.count(id)) {
                    // A booking spends the coupons that took money off it, by exactly what they took, until it is
                    // cancelled unpaid.
                    std::string spentIds;
                    for (auto& coupon : bookingSpends[id])
                        spentIds += (spentIds.empty() ? "" : ",") + coupon;
                    check(field(order.fields, "couponsId") == spentIds, [&, &id = id] {
                        return "booking " + id + " spent [" + field(order.fields, "couponsId")
                            + "], the coupons that took " + "money off it are [" + spentIds + "]";
                    });
                    check(cents(field(order.fields, "money")) == bookingPrice[id] - bookingOff[id], [&, &id = id] {
                        return "booking " + id + " is due " + yuan(bookingPrice[id] - bookingOff[id]) + ", not "
                            + field(order.fields, "money");
                    });
                    if (field(order.fields, "state") == "已关闭" && field(order.fields, "ifPay") != "1")
                        continue;
                    for (auto& coupon : bookingSpends[id])
                        check(working.insert(coupon).second,
                            [&] { return "coupon " + coupon + " of " + resident + " is on one live order"; });
                    continue;
                }
                if (order.owner != resident || seeded.count(field(order.fields, "orderId"))
                    || field(order.fields, "state") == "已关闭" || cents(field(order.fields, "couponsMoney")) <= 0)
                    continue;
                for (auto& id : split(field(order.fields, "couponsId"), ','))
                    check(working.insert(id).second,
                        [&, &id = id] { return "coupon " + id + " of " + resident + " is on one live order"; });
            }
            check(spent == working,
                [&] { return "the coupons spent by " + resident + " are those that took money off live orders"; });
        }
        // A paid order's voucher is given once, to its resident, when a wallet paid it.
        std::map<std::string, const OrderService::Order*> byNumber;
        for (auto& order : orders)
            byNumber[field(order.fields, "orderNum")] = &order;
        for (auto& resident : residents) {
            std::map<std::string, int> vouchers;
            for (auto* state : { "1", "2", "3" }) {
                for (auto& coupon : coupons.couponsOf(resident, state)) {
                    auto id = couponId(coupon);
                    if (auto dash = id.rfind('-'); dash != std::string::npos)
                        ++vouchers[id.substr(0, dash)];
                }
            }
            for (auto& [number, count] : vouchers) {
                auto* order = byNumber[number];
                check(order && order->owner == resident && field(order->fields, "ifPay") == "1", [&, &number = number] {
                    return "the voucher of " + number + " is " + resident + "'s for an order paid";
                });
                check(count == 1, [&, &count = count, &number = number] {
                    return "the voucher of " + number + " is given once, not " + std::to_string(count) + " times";
                });
            }
            for (auto& order : orders) {
                if (order.owner != resident || !paidByWallet.count(field(order.fields, "orderId")) || order.service
                    || order.groupBuy || !worthOf.count(field(order.fields, "orderId")))
                    continue;
                check(vouchers.count(field(order.fields, "orderNum")) > 0,
                    [&] { return "order " + field(order.fields, "orderId") + " paid by a wallet gave its voucher"; });
            }
        }
        // A special is sold once per resident.
        std::map<std::string, int> specials;
        std::map<std::string, const OrderService::Order*> byId;
        for (auto& order : orders)
            byId[field(order.fields, "orderId")] = &order;
        for (auto& sub : op->read<operatorstub::OrderSubmitService>()->allSubOrders()) {
            auto* order = byId[sub.orderId];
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
            check(count <= 1, [&, &who = who] { return "a special is sold once per resident: " + who; });
    }

    void log(const std::string& line) { walk.push_back(line); }

    // The books are checked after every step: the message of a check that holds is never made.
    template<typename Say>
    requires std::is_invocable_v<Say&>
    void check(bool holds, Say&& say)
    {
        if (!holds && !failed)
            check(false, std::string(say()));
    }

    void check(bool holds, const std::string& what)
    {
        if (holds || failed)
            return;
        // While the store is full a road's own change may be refused: the road is not held to it, the books are.
        if (fullSteps > 0 && !checkingBooks) {
            log("  refused while the store is full: " + what);
            return;
        }
        failed = true;
        std::string replay;
        for (auto& line : walk)
            replay += "  " + line + "\n";
        ADD_FAILURE() << "the books broke: " << what << "\nreplay with BRELLISK_BOOKS_SEED=" << seed
                      << " BRELLISK_BOOKS_STEPS=" << steps << " BRELLISK_BOOKS_OFFICE=" << (officeAtWork ? 1 : 0)
                      << "; the steps:\n"
                      << replay;
    }

    // The roads, and how many in a hundred steps take each.
    struct Road {
        int weight;
        const char* name;
        std::function<void(BooksWalk& walk, const std::string& resident)> take;
    };
    static const std::vector<Road>& roads()
    {
        using W = BooksWalk;
        using R = const std::string&;
        static const std::vector<Road> table {
            { 15, "submit", [](W& walk, R resident) { walk.submit(resident); } },
            { 3, "the older order page", [](W& walk, R resident) { walk.submitOnTheOlderPage(resident); } },
            { 5, "group-buy", [](W& walk, R resident) { walk.buyGroupDeal(resident); } },
            { 4, "service booking", [](W& walk, R resident) { walk.bookService(resident); } },
            { 8, "Alipay pays", [](W& walk, R resident) { walk.pay(resident, false); } },
            { 7, "WeChat pays", [](W& walk, R resident) { walk.pay(resident, true); } },
            { 3, "a second payment", [](W& walk, R resident) { walk.payAgain(resident); } },
            { 6, "the app's notice", [](W& walk, R resident) { walk.notice(resident); } },
            { 2, "the app killed after the wallet", [](W& walk, R resident) { walk.payAndDie(resident); } },
            { 2, "two homes pay one trade", [](W& walk, R resident) { walk.payFromTwoHomes(resident); } },
            { 6, "cancel", [](W& walk, R resident) { walk.act(resident, OrderService::kCancelPath, "cancel"); } },
            { 1, "ship", [](W& walk, R resident) { walk.ship(resident); } },
            { 2, "confirm receipt", [](W& walk, R resident) { walk.confirmReceipt(resident); } },
            { 3, "after-sale", [](W& walk, R resident) { walk.applyForAfterSale(resident); } },
            { 4, "ticket refund", [](W& walk, R resident) { walk.refundTickets(resident); } },
            { 2, "the office answers", [](W& walk, R) { walk.answerAfterSale(); } },
            { 1, "race", [](W& walk, R) { walk.race(); } },
            { 2, "bill", [](W& walk, R resident) { walk.payBill(resident); } },
            { 2, "prepay", [](W& walk, R resident) { walk.prepay(resident); } },
            { 5, "web bill pages", [](W& walk, R resident) { walk.payBillOnTheWeb(resident); } },
            { 4, "the wallet's notice", [](W& walk, R resident) { walk.walletNotice(resident); } },
            { 3, "order again under a paid trade",
                [](W& walk, R resident) { walk.orderAgainUnderAPaidTrade(resident); } },
            { 2, "home-service web order", [](W& walk, R resident) { walk.orderHomeService(resident); } },
            { 3, "pay a home-service web order", [](W& walk, R resident) { walk.payHomeService(resident); } },
            { 2, "another resident's trade", [](W& walk, R resident) { walk.payAnothersTrade(resident); } },
            { 1, "cart", [](W& walk, R resident) { walk.addToCart(resident); } },
            { 1, "coupon code", [](W& walk, R resident) { walk.redeemCode(resident); } },
            { 1, "restart", [](W& walk, R) { walk.restart(); } },
        };
        return table;
    }

    void walkTheRoads()
    {
        for (size_t step = 0; step < steps && !failed; ++step) {
            clockStep = step;
            operatorstub::RequestContext::Scope scope(instant(), seed + step);
            // A file that cannot grow makes the modules again from the store at each change refused, which takes long:
            // it lasts a step.
            if (fullSteps == 0 && events() % 50 == 0) {
                fullBy = events() % 2 == 0 ? Full::NoRoomLeft : Full::FileCannotGrow;
                fullSteps = fullBy == Full::NoRoomLeft ? 2 + events() % 3 : 1;
                fillTheStore();
                walk.push_back("the store is full for " + std::to_string(fullSteps) + " steps"
                    + (fullBy == Full::NoRoomLeft ? ": no room left" : ": its file cannot grow"));
                ++reached["the store full"];
            }
            // With no room left every change is refused before it is made: the books stay as they were.
            std::string booksBefore
                = fullSteps > 0 && fullBy == Full::NoRoomLeft && op && op->started ? snapshot(false) : "";
            auto& resident = pick(residents);
            walk.push_back("step " + std::to_string(step) + ":");
            auto logged = walk.size();
            auto road = static_cast<int>(below(100));
            for (auto& each : roads()) {
                if ((road -= each.weight) >= 0)
                    continue;
                each.take(*this, resident);
                // A road that found nothing to do says nothing.
                if (walk.size() > logged)
                    ++reached[each.name];
                break;
            }
            if (fullSteps > 0 && fullBy == Full::FileCannotGrow && op && op->started && !failed)
                sendALargeChange(resident);
            if ((step + 1) % kPlatformPeriod == 0 && op && op->started && !failed)
                platformsTell();
            if (strayEvery > 0 && step % strayEvery == 0 && op && op->started) {
                auto own = op->client();
                own->Get("/" + std::string(OrderService::kGoodsListPath) + "?userId=" + resident + "&pageNum=1");
            }
            if (!failed && op && op->started)
                endOfStep(booksBefore);
            if (checking && !failed) {
                checkingBooks = true;
                checkBooks();
                checkingBooks = false;
            }
        }
    }

    // Sees what the full store took and gave back, makes room again when its time is up, and kills the operator now
    // and then.
    void endOfStep(const std::string& booksBefore)
    {
        if (!booksBefore.empty()) {
            checkingBooks = true;
            auto after = snapshot(false);
            check(after == booksBefore, [&] {
                return "a store with no room left changes nothing; it read \"" + firstDifference(booksBefore, after)
                    + "\"";
            });
            checkingBooks = false;
        }
        if (auto replaced = op->dropReplaced(); replaced > 0) {
            log("  the modules made again from the store " + std::to_string(replaced) + " times");
            reached["a change the store did not keep, taken back"] += replaced;
            madeAgain = true;
        }
        bool kill = events() % 100 == 0;
        bool roomAgain = fullSteps == 1;
        if (fullSteps > 0 && --fullSteps == 0) {
            op->store->setMargin(4 << 20);
            op->store->limitGrowth(std::nullopt);
            log("the store has room again");
            // What the modules hold is what the store holds, whatever it refused and took back.
            kill = kill || fullBy == Full::FileCannotGrow;
        }
        if (fullSteps == 0)
            ++stepsWithRoom;
        if (kill) {
            // What was answered while the modules were made again, then killed: a restart reads the store alone.
            bool afterRebuild = madeAgain;
            restart(true);
            ++reached["the operator killed"];
            if (afterRebuild)
                ++reached["the modules made again, then the operator killed"];
        }
        // The payment platforms tell again what the full store refused, as soon as it has room.
        if (roomAgain && !failed && op && op->started)
            platformsTell();
    }

    // The first line of `before` that `after` reads otherwise, and what it reads.
    static std::string firstDifference(const std::string& before, const std::string& after)
    {
        std::istringstream was(before), is(after);
        std::string wasLine, isLine;
        while (std::getline(was, wasLine) && std::getline(is, isLine) && wasLine == isLine) { }
        return wasLine + "\", now \"" + isLine;
    }

    // A suggestion larger than a page of the store's file: whatever room the file's last pages have left, it needs
    // more, so a file that cannot grow cannot keep it, and the suggestion is taken back and refused.
    void sendALargeChange(const std::string& resident)
    {
        auto client = op->client();
        httplib::Params form { { "user_id", resident }, { "projectId", "7" },
            { "orderId", "walk-suggestion-" + std::to_string(clockStep) }, { "content", std::string(8000, 's') },
            { "suggestType", "1" } };
        auto reply = client->Post("/kvtapp/rest/goodsfeedInfo/feedInfo", form);
        log("  a suggestion of 8,000 characters: "
            + (reply ? std::to_string(reply->status) : std::string("no answer")));
        check(
            !reply || reply->status != 200, [] { return std::string("a store that cannot grow kept a large change"); });
    }

    void fillTheStore()
    {
        if (fullBy == Full::NoRoomLeft)
            op->store->setMargin(uint64_t(1) << 60);
        else
            op->store->limitGrowth(0);
    }

    // A home-service web order the walk had the web shop take.
    struct HomeOrder {
        std::string resident, number;
        int64_t money { 0 };
        bool othersNumber { false }; // a number another resident's trade held when it was taken
    };

    static constexpr int64_t kWalkMorning { 1797325200 }; // 2026-12-15 09:00:00 UTC
    // The platforms tell the operator of the ledger's new lines once in so many steps.
    static constexpr size_t kPlatformPeriod { 8 };

    testsupport::TestHome home;
    fs::path ledger { home.path() / "wallet.ledger" };
    uint64_t seed;
    size_t steps;
    bool checking { true };
    size_t strayEvery { 0 };
    std::atomic<size_t> clockStep { 0 };
    std::mutex roadsMutex; // the paths of the requests answered in the step, counted from the server's threads
    size_t roadsStep { 0 };
    std::map<uint64_t, size_t> roadsSeen; // method and path -> how many requests of it the step saw
    int port { 0 };
    size_t starts { 0 };
    std::string listsRead; // the orders held and the start when the residents' lists were last read
    std::map<std::string, size_t> reached; // a road or a turn of one -> the steps that reached it
    std::map<std::string, Submission> submissions; // accepted goods order id -> how it was submitted
    std::map<std::string, HomeOrder> homeOrders; // by order id
    std::set<std::string> homeNumbers; // the numbers of the walk's home-service web orders
    std::mt19937_64 random;
    std::unique_ptr<Operator> op;
    std::unique_ptr<httplib::Client> client;
    std::set<std::string> seeded;
    std::map<std::string, std::set<std::string>> usedAtStart;
    std::vector<operatorstub::GoodsService::Goods> shelf;
    std::vector<std::string> mainNumbers;
    std::map<std::string, std::string> accepted; // order id -> its resident
    std::map<std::string, std::string> payers; // ledger line -> the resident whose wallet paid it
    std::set<std::string> namelessLines; // ledger lines that name no payer, as an older wallet wrote them
    std::set<std::string> alipayPaid, weChatPaid;
    bool appDies { false }; // the app is killed right after its wallet pays
    std::map<size_t, size_t> firstSeen; // ledger line -> the steps with room in the store when the books first held it
    // The store is full for a few steps now and then, and the operator killed now and then: drawn apart from the
    // roads, so that a seed walks the same roads with or without them.
    std::mt19937_64 events;
    enum class Full { NoRoomLeft, FileCannotGrow };
    size_t fullSteps { 0 }; // how many steps the store stays full
    Full fullBy { Full::NoRoomLeft };
    size_t stepsWithRoom { 0 };
    bool madeAgain { false }; // the modules were made again from the store since the operator last started
    bool checkingBooks { false };
    std::vector<operatorstub::GroupBuyService::Deal> deals;
    std::map<std::string, std::string> ticketsOf; // group-buy order id -> its tickets
    std::set<std::string> paidByWallet; // order ids a wallet payment paid
    std::set<std::string> paidInCash;
    std::set<std::string>
        billTrades; // the serial numbers of the bill payments // cash-on-delivery orders whose receipt was confirmed
    std::set<std::string> mustBeDuplicate; // ledger lines that paid a trade paid before
    size_t duplicatesPaid { 0 };
    std::map<std::string, std::set<std::string>> tradesPaidBy; // resident -> trades their wallet paid
    size_t applied { 0 }, answered { 0 }, confirmed { 0 };
    std::map<std::string, int64_t> worthOf; // order id -> what its coupons are worth by their terms
    std::map<std::string, int64_t> olderDue; // order id of an older page's order -> the amount the page showed
    std::map<std::string, int64_t> goodsOf; // order id -> what its goods came to
    std::map<std::string, std::vector<WalkLine>> linesOf; // goods order id -> its lines
    std::map<std::string, int64_t> bookingOff, bookingPrice; // booking id -> its coupons' worth, its price
    std::map<std::string, std::vector<std::string>> bookingSpends; // booking id -> the coupons that took money off
    std::map<std::string, std::vector<std::pair<std::string, int64_t>>> walletLinesOf; // trade -> payer, cents
    std::set<std::string> recordsConfirmed; // serial numbers of records seen confirmed
    std::map<std::string, int64_t> billsUnpaidAtStart; // "building|line id" -> its receivable
    std::map<std::string, int64_t> prepaidAtStart; // building -> its prepaid balance
    std::map<std::string, WebDue> webDues; // serial number of a web bill page -> what it asked for
    std::set<std::string> webResultsShown; // serials whose result page showed them paid
    std::set<std::string> registeredUnder; // web serials the prepay page registered a record under
    size_t webPagesOpened { 0 }, webCashierPaid { 0 };
    size_t lineAfterSales { 0 }, ticketRefunds { 0 }, bookingsWithCoupons { 0 }, prepaymentsTried { 0 };
    bool ready { false };
    bool officeAtWork;
    std::vector<std::string> walk;
    // Numbers start past those of the seeded orders ("S1").
    int serial { 100 };
    bool failed { false };
};

TEST(MoneyRoadsTest, TheBooksHoldOnRandomRoads)
{
    // The first and the last walks have the sellers' office at home; the others have it at work, shipping orders and
    // answering after-sales (BRELLISK_BOOKS_OFFICE=0 or 1 sets it for every walk). Each restarts the operator now and
    // then. 2026121905 pays a trade a second time while the store has no room left, and kills the operator after the
    // modules were made again from the store.
    std::vector<std::pair<uint64_t, bool>> seeds { { 20261214, false }, { 20261215, true }, { 7340117, true },
        { 2026121905, false } };
    bool ciSeeds { true };
    size_t steps { 300 };
    if (auto* text = std::getenv("BRELLISK_BOOKS_SEED")) {
        seeds = { { std::strtoull(text, nullptr, 10), true } };
        ciSeeds = false;
    }
    if (auto* text = std::getenv("BRELLISK_BOOKS_STEPS"))
        steps = std::strtoul(text, nullptr, 10);
    if (auto* text = std::getenv("BRELLISK_BOOKS_FRESH")) {
        std::random_device fresh;
        for (auto count = std::strtoul(text, nullptr, 10); count > 0; --count)
            seeds.emplace_back((static_cast<uint64_t>(fresh()) << 32) | fresh(), count % 2 == 0);
    }
    std::vector<std::string> failing;
    auto* office = std::getenv("BRELLISK_BOOKS_OFFICE");
    std::map<std::string, std::vector<size_t>> reach; // road -> steps that reached it, per walk
    std::string walked;
    for (auto [seed, atWork] : seeds) {
        bool withOffice = office ? std::string(office) == "1" : atWork;
        BooksWalk walk(seed, steps, withOffice);
        if (!walk.run())
            failing.push_back(std::to_string(seed) + (withOffice ? " (office 1)" : " (office 0)"));
        for (auto& name : BooksWalk::reachable())
            reach[name].push_back(walk.reachedBy(name));
        walked += " " + std::to_string(seed);
    }
    std::printf("steps that reached each road, by walk:%s\n", walked.c_str());
    std::string unreached;
    for (auto& name : BooksWalk::reachable()) {
        std::string counts;
        size_t total { 0 };
        for (auto count : reach[name]) {
            counts += " " + std::to_string(count);
            total += count;
        }
        std::printf("  %-58s%s\n", name.c_str(), counts.c_str());
        if (total == 0)
            unreached += "\n  " + name;
    }
    // The fixed seeds must between them reach every road the walk claims to walk, each with the office it has.
    if (ciSeeds && steps >= 300 && !office) {
        EXPECT_TRUE(unreached.empty()) << "no walk reached these roads:" << unreached;
    }
    std::string named;
    for (auto& each : failing)
        named += " " + each;
    EXPECT_TRUE(failing.empty()) << "the walks of these seeds failed (BRELLISK_BOOKS_SEED):" << named;
}

// A seed walks the same steps every time: the same choices, the same answers, the same books at the end, whatever
// the clock says, however the racing requests are scheduled and whatever other requests come in meanwhile (the
// second walk has a stray reader).
TEST(MoneyRoadsTest, ASeedWalksTheSameStepsEveryTime)
{
    // A seed whose first steps reach every such road.
    constexpr uint64_t seed { 20261215 };
    constexpr size_t steps { 160 };
    std::vector<std::string> taken[2];
    std::string books[2];
    for (int run = 0; run < 2; ++run) {
        BooksWalk walk(seed, steps, true);
        walk.setChecking(false);
        walk.setStrayRequests(run == 0 ? 0 : 7);
        walk.run();
        taken[run] = walk.stepsTaken();
        books[run] = walk.booksAtTheEnd();
        // The walk takes the roads whose outcome the clock or the threads could decide.
        for (auto* road : { "two residents racing under one number", "the app's notice", "WeChat Pay's notice",
                 "the cashier's notice", "restart with the office at work" })
            EXPECT_GT(walk.reachedBy(road), 0u) << road << " on the walk of seed " << seed;
    }
    ASSERT_FALSE(taken[0].empty());
    auto differ = std::mismatch(taken[0].begin(), taken[0].end(), taken[1].begin(), taken[1].end());
    EXPECT_TRUE(differ.first == taken[0].end() && differ.second == taken[1].end())
        << "the walk of seed " << seed << " went another way at line " << (differ.first - taken[0].begin()) << ": \""
        << (differ.first == taken[0].end() ? "(its end)" : *differ.first) << "\" then \""
        << (differ.second == taken[1].end() ? "(its end)" : *differ.second) << "\"";
    EXPECT_EQ(books[0], books[1]) << "the books at the end of two walks of seed " << seed;
}

}
