/*
 * Serves the resident-facing web pages of property payment: an index of a house's unpaid bills, a
 * confirmation page that opens an order at the wallet's cashier, a result page, an order list and
 * a survey. The pages find the resident from a marker in the User-Agent. Each confirmation page
 * records a due (resident, house, cents) under a fresh serial number in m_dues. That due is
 * settled through ChargeRecordService::payUnpaid by whichever road reaches it first: the result
 * page, the books' paid notice or the cashier asking whether the trade is open. m_settled and
 * m_resultsShown, guarded by m_mutex with m_dues and m_books, keep a serial from being paid twice
 * and tell the first result shown from later ones.
 */
#include "server/OperatorWebPagesService.h"

#include "server/Books.h"
#include "server/ChargeRecordService.h"
#include "server/RequestContext.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/WebCashierService.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <utility>
#include <vector>

namespace operatorstub {

namespace {

    // residentOf() reads the resident from the text after the last occurrence of this marker in
    // the User-Agent, up to the closing parenthesis.
    constexpr const char* kMarker { ";kvtios(" };
    constexpr const char* kListMarker { "/kvtapp/page/tazu/propertyPayment/PaymentListClientPage.jsp" };
    constexpr const char* kHomeMarker { "/kvtapp/page/tazu/propertyPayment/PaymentHomeClientPage.jsp" };

    using Building = ChargeRecordService::Building;

    // Only the title is escaped here, so every caller must escape the parts of `body` that come
    // from data.
    Reply page(const std::string& title, const std::string& body)
    {
        Reply reply;
        reply.contentType = "text/html;charset=UTF-8";
        reply.body
            = "<html><head><title>" + SeedXml::escaped(title) + "</title></head><body>" + body + "</body></html>";
        return reply;
    }

    // What the result page says of a payment that paid no bill: where its refund stands, or whom to ask when the
    // books owe nothing back of it.
    std::string backOf(const std::vector<Books::Payment>& owed)
    {
        if (owed.empty())
            return "请联系物业服务中心处理这笔付款。";
        // Every refund already made gives the "returned" text, and any refund still pending gives
        // the "being returned" one. For example, two payments with one not yet refunded give the
        // second text.
        bool written = std::all_of(owed.begin(), owed.end(), [](const Books::Payment& each) { return each.refunded; });
        return written ? "这笔付款已原路退回，请在缴费记录中查看。" : "这笔付款正在原路退回，请稍后在缴费记录中查看。";
    }

    // Status 403 with a page asking for the app; used whenever the request carries no resident
    // (or, for the survey, no member).
    Reply askForTheApp(const std::string& title)
    {
        auto reply = page(title, "<p>请在手机App中打开本页面。</p>");
        reply.status = 403;
        return reply;
    }

    std::string link(const std::string& href, const std::string& text)
    {
        return "<p><a href=\"" + SeedXml::escaped(href) + "\">" + SeedXml::escaped(text) + "</a></p>";
    }

    // The two links closing most pages: the order list and the home page.
    std::string ways() { return link(kListMarker, "缴费记录") + link(kHomeMarker, "返回首页"); }

    // "10/2026" as "2026年10月".
    std::string monthText(const std::string& billDate)
    {
        // A date without a slash, such as "2026", is returned unchanged.
        auto slash = billDate.find('/');
        if (slash == std::string::npos)
            return billDate;
        return billDate.substr(slash + 1) + "年" + billDate.substr(0, slash) + "月";
    }

    // Lines whose billType is "1" are left out, as unpaidTable() leaves them out. A receivable
    // that centsOfTwoDecimals cannot read counts as zero, so the total can fall short of the
    // table.
    long long unpaidCents(const Building& building)
    {
        long long cents = 0;
        for (auto& bill : building.bills) {
            if (bill.billType != "1")
                cents += ChargeRecordService::centsOfTwoDecimals(bill.receivable).value_or(0);
        }
        return cents;
    }

    std::string unpaidTable(const Building& building)
    {
        std::string rows;
        for (auto& bill : building.bills) {
            if (bill.billType == "1")
                continue;
            rows += "<tr><td>" + SeedXml::escaped(monthText(bill.billDate)) + "</td><td>"
                + SeedXml::escaped(bill.fiName) + "</td><td>¥ " + SeedXml::escaped(bill.receivable) + "</td></tr>";
        }
        return "<table><tr><th>月份</th><th>收费项目</th><th>金额</th></tr>" + rows + "</table>";
    }

    // The resident's house that the request names, else their default one.
    std::optional<Building> chosenHouse(const std::vector<Building>& houses, const RecordedRequest& request)
    {
        // A missing parameter, or a buildingId not among this resident's houses, falls back to the
        // first house, so one resident never sees another's house through this.
        auto wanted = request.param("buildingId").value_or("");
        for (auto& house : houses) {
            if (house.buildingId == wanted)
                return house;
        }
        if (houses.empty())
            return std::nullopt;
        return houses.front();
    }

    std::string nowText()
    {
        // Formats RequestContext::now() in local time as year-month-day hours:minutes:seconds.
        // This is the time passed to noteOrder() and payUnpaid().
        auto now = std::chrono::system_clock::to_time_t(RequestContext::now());
        std::tm parts {};
        localtime_r(&now, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
        return text;
    }

    // Only state "1" reads as processing; every other state reads as paid.
    std::string stateText(const std::string& state) { return state == "1" ? "处理中" : "已支付"; }

}

// m_cashierAccount comes from the data folder. Without one, payment() offers no online payment.
OperatorWebPagesService::OperatorWebPagesService(const std::filesystem::path& dataDir, ChargeRecordService& charges)
    : m_charges(charges)
    , m_cashierAccount(WebCashierService::merchantOf(dataDir))
{
}

void OperatorWebPagesService::install(StandInServer& server)
{
    // The server is kept so that payment() can point the cashier's notice at this server's own
    // base URL.
    m_server = &server;
    server.handleReading(kIndexPath, [this](const RecordedRequest& request) { return paymentIndex(request); });
    server.handle(kPayPath, [this](const RecordedRequest& request) { return payment(request); });
    server.handle(kPaidPath, [this](const RecordedRequest& request) { return paid(request); });
    server.handle(kOrderListPath, [this](const RecordedRequest& request) { return orderList(request); });
    server.handleReading(kSurveyPath, [](const RecordedRequest& request) { return survey(request); });
}

void OperatorWebPagesService::setBooks(Books& books)
{
    {
        // Only the pointer is set under the lock; the callbacks below run outside it and reach
        // m_books through the lock again.
        std::lock_guard lock(m_mutex);
        m_books = &books;
    }
    // The wallet's notice of a confirmation page's trade pays its lines, as its result page would.
    books.onPaid([this](const std::string& tradeNo) {
        if (auto due = dueOf(tradeNo))
            settle(tradeNo, *due);
    });
    // An order waits for its payment while its house owes what it asked.
    books.onOpen([this](const std::string& tradeNo) { return owes(tradeNo); });
}

void OperatorWebPagesService::holdTradesAt(WebCashierService& cashier)
{
    // The cashier asks open() whether a trade still waits for its payment.
    cashier.setOpenTrades([this](const std::string& tradeNo) { return open(tradeNo); });
}

void OperatorWebPagesService::settlePaidDues(const std::string& buildingId, const std::string& except)
{
    std::vector<std::pair<std::string, Due>> others;
    Books* books { nullptr };
    {
        std::lock_guard lock(m_mutex);
        books = m_books;
        // The other dues are copied under the lock and settled after it is released, because
        // settleInStep() takes m_mutex itself.
        for (auto& [serial, due] : m_dues) {
            if (serial != except && due.buildingId == buildingId && !m_settled.count(serial))
                others.emplace_back(serial, due);
        }
    }
    for (auto& [serial, due] : others) {
        if (books && books->walletPaid(serial))
            settle(serial, due);
    }
}

bool OperatorWebPagesService::open(const std::string& serial)
{
    // Settling first the house's other dues that the wallet already paid makes owes() compare
    // against what the house owes after them. If one of them paid the same lines, this order reads
    // as closed.
    if (auto due = dueOf(serial))
        settlePaidDues(due->buildingId, serial);
    return owes(serial);
}

bool OperatorWebPagesService::owes(const std::string& serial) const
{
    // False for an unknown or already settled serial, a house that is gone or now has another
    // user, or a changed amount. For example, a due of 12000 cents on a house that now owes 8000
    // is no longer owed.
    auto due = dueOf(serial);
    if (!due || settledHere(serial))
        return false;
    auto house = m_charges.building(due->buildingId);
    return house && house->userId == due->userId && unpaidCents(*house) == due->cents;
}

std::optional<OperatorWebPagesService::Due> OperatorWebPagesService::dueOf(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_dues.find(serial);
    if (found == m_dues.end())
        return std::nullopt;
    return found->second;
}

std::optional<ChargeRecordService::Payment> OperatorWebPagesService::settle(const std::string& serial, const Due& due)
{
    // The step taken for the serial is held across settleInStep(), as paid() holds it, and is
    // released when `step` goes out of scope.
    auto step = m_step.take(m_points, serial);
    return settleInStep(serial, due);
}

std::optional<ChargeRecordService::Payment> OperatorWebPagesService::settleInStep(
    const std::string& serial, const Due& due)
{
    // Only a payment that payUnpaid() actually made passes kLinesPaid and marks the serial
    // settled; a failed one leaves the due open to be tried again.
    auto payment = m_charges.payUnpaid(due.userId, due.buildingId, serial, nowText(), due.cents);
    if (payment) {
        m_points.pass(kLinesPaid, serial);
        std::lock_guard lock(m_mutex);
        m_settled.insert(serial);
    }
    return payment;
}

bool OperatorWebPagesService::settledHere(const std::string& serial) const
{
    std::lock_guard lock(m_mutex);
    return m_settled.count(serial) > 0;
}

bool OperatorWebPagesService::firstResultShown(const std::string& serial)
{
    std::lock_guard lock(m_mutex);
    // insert() reports true only the first time a serial is added, so exactly one caller gets true
    // per serial.
    return m_resultsShown.insert(serial).second;
}

std::optional<std::pair<std::string, std::string>> OperatorWebPagesService::residentOf(const std::string& userAgent)
{
    // For example, "App/1.0 ;kvtios(U42,abc)" gives ("U42", "abc"). A comma after the closing
    // parenthesis, or no parenthesis at all, gives nothing. The first part may come back empty,
    // and every caller refuses that.
    auto start = userAgent.rfind(kMarker);
    if (start == std::string::npos)
        return std::nullopt;
    start += std::char_traits<char>::length(kMarker);
    auto close = userAgent.find(')', start);
    auto comma = userAgent.find(',', start);
    if (close == std::string::npos || comma == std::string::npos || comma > close)
        return std::nullopt;
    return std::make_pair(userAgent.substr(start, comma - start), userAgent.substr(comma + 1, close - comma - 1));
}

Reply OperatorWebPagesService::paymentIndex(const RecordedRequest& request) const
{
    auto resident = residentOf(request.header("User-Agent").value_or(""));
    if (!resident || resident->first.empty())
        return askForTheApp("物业缴费");
    auto houses = m_charges.buildingsOfUser(resident->first);
    auto house = chosenHouse(houses, request);
    if (!house)
        return page(
            "物业缴费", "<h1>物业缴费</h1><p>您还没有可缴费的房屋，请到物业服务中心登记房屋后再来缴费。</p>" + ways());
    std::string body = "<h1>物业缴费</h1><p>" + SeedXml::escaped(house->address) + "</p><p>预存余额 ¥ "
        + ChargeRecordService::yuanText(ChargeRecordService::centsOfTwoDecimals(house->prepaidAmount).value_or(0))
        + "</p>";
    // A house that owes nothing gets no pay link, so payment() is only reached from a house with
    // bills.
    auto cents = unpaidCents(*house);
    if (cents == 0) {
        body += "<p>本房屋的账单已全部缴清。</p>";
    } else {
        body += unpaidTable(*house) + "<p>待缴合计 ¥ " + ChargeRecordService::yuanText(cents) + "</p>"
            + link(std::string("/") + kPayPath + "?buildingId=" + house->buildingId, "去缴费");
    }
    // Links to switch to each of the resident's other houses.
    for (auto& other : houses) {
        if (other.buildingId != house->buildingId)
            body += link(std::string("/") + kIndexPath + "?buildingId=" + other.buildingId, "切换到 " + other.address);
    }
    return page("物业缴费", body + ways());
}

Reply OperatorWebPagesService::payment(const RecordedRequest& request)
{
    auto resident = residentOf(request.header("User-Agent").value_or(""));
    if (!resident || resident->first.empty())
        return askForTheApp("确认缴费");
    auto house = chosenHouse(m_charges.buildingsOfUser(resident->first), request);
    // The buildingId must name the chosen house exactly. Otherwise chosenHouse()'s fallback to the
    // first house would have this page pay a house the request did not name.
    if (!house || house->buildingId != request.param("buildingId").value_or("") || unpaidCents(*house) == 0)
        return page("确认缴费", "<h1>确认缴费</h1><p>没有待缴的账单。</p>" + ways());
    auto cents = unpaidCents(*house);
    if (!m_cashierAccount)
        return page("确认缴费", "<h1>确认缴费</h1><p>暂时无法在线缴费，请到物业服务中心缴费。</p>" + ways());
    std::string serial;
    {
        // Every confirmation page pays under a serial number of its own, so that paying twice needs two pages;
        // the serial number is the resident's trade, and what the house owes now is its due.
        std::lock_guard lock(m_mutex);
        auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(RequestContext::now().time_since_epoch());
        // The last eight digits of the epoch milliseconds followed by the counter. For example,
        // 1712345678901 ms and counter 7 give "WEB456789017". The counter keeps two pages in the
        // same millisecond apart.
        serial = "WEB" + std::to_string(stamp.count() % 100000000) + std::to_string(++m_serials);
        // A serial the books refuse to claim records no due, so no road can settle it.
        if (m_books && !m_books->claim(serial, resident->first))
            return page("确认缴费", "<h1>确认缴费</h1><p>暂时无法缴费，请稍后再试。</p>" + ways());
        m_dues[serial] = { resident->first, house->buildingId, cents };
    }
    // Called outside the lock.
    m_charges.noteOrder(serial, house->buildingId, nowText());
    auto amount = ChargeRecordService::yuanText(cents);
    // The resident pays at the wallet's cashier, which tells the books' notice address of the payment and
    // returns to the result page of the serial number; cancelling there comes back to the index.
    WebCashierService::Checkout checkout;
    checkout.tradeNo = serial;
    checkout.subject = "物业缴费 " + house->address;
    checkout.cents = cents;
    checkout.buyerId = resident->first;
    // Never an address the request names: the notice of the resident's money goes to this server itself.
    checkout.notifyUrl = (m_server ? m_server->baseURL() : std::string("http://127.0.0.1/")) + Books::kAlipayNotifyPath;
    // The result page reads back buildingId and paySerNo and checks them against the due.
    checkout.returnUrl = std::string("/") + kPaidPath + "?buildingId=" + house->buildingId + "&paySerNo=" + serial;
    checkout.cancelUrl = std::string("/") + kIndexPath + "?buildingId=" + house->buildingId;
    return page("确认缴费",
        "<h1>确认缴费</h1><p>" + SeedXml::escaped(house->address) + "</p>" + unpaidTable(*house) + "<p>应付 ¥ " + amount
            + "</p><p>订单号 " + serial + "</p>"
            + link(WebCashierService::checkoutLink(*m_cashierAccount, checkout), "确认支付 ¥ " + amount)
            + link(std::string("/") + kIndexPath + "?buildingId=" + house->buildingId, "返回缴费首页"));
}

Reply OperatorWebPagesService::paid(const RecordedRequest& request)
{
    auto resident = residentOf(request.header("User-Agent").value_or(""));
    if (!resident || resident->first.empty())
        return askForTheApp("缴费结果");
    auto buildingId = request.param("buildingId").value_or("");
    auto serial = request.param("paySerNo").value_or("");
    auto due = dueOf(serial);
    auto house = m_charges.building(buildingId);
    auto address = SeedXml::escaped(house ? house->address : buildingId);
    // The due must belong to this resident and this house, so a result page cannot settle another
    // resident's order.
    if (!due || due->userId != resident->first || due->buildingId != buildingId)
        return page("缴费结果", "<h1>缴费结果</h1><p>没有这笔缴费，或没有待缴的账单。</p>" + ways());
    // The books decide: a serial number paid before (here or by the wallet's notice) is shown as it stands. A
    // record that another road registered under the number is not the payment of these lines.
    auto recordedOf = [&]() -> std::optional<ChargeRecordService::Payment> {
        if (!settledHere(serial))
            return std::nullopt;
        for (auto& payment : m_charges.payments()) {
            if (payment.paySerNo == serial)
                return payment;
        }
        return std::nullopt;
    };
    // The point passes before the step is taken.
    m_points.pass(kResultAsked, serial);
    std::optional<ChargeRecordService::Payment> recorded;
    {
        // Looked at and paid in the step that the wallet's notice pays in: its payment is either whole or not begun.
        auto step = m_step.take(m_points, serial);
        // A serial already settled is shown from the recorded payment; otherwise the result page
        // tries to settle it itself.
        recorded = recordedOf();
        if (!recorded)
            recorded = settleInStep(serial, *due);
    }
    if (recorded) {
        auto back = link(std::string("/") + kIndexPath + "?buildingId=" + buildingId, "返回缴费首页");
        // The first result page that shows it paid is the resident's result, whoever paid it; later ones say
        // that it was done before.
        if (firstResultShown(serial))
            return page("缴费结果",
                "<h1>缴费成功</h1><p>" + address + "</p><p>已缴 ¥ " + SeedXml::escaped(recorded->payMentAmount)
                    + "，订单号 " + SeedXml::escaped(serial) + "</p>" + back + ways());
        return page("缴费结果",
            "<h1>缴费结果</h1><p>" + address + "</p><p>这笔缴费已经完成：已缴 ¥ "
                + SeedXml::escaped(recorded->payMentAmount) + "，订单号 " + SeedXml::escaped(serial) + "</p>" + back
                + ways());
    }
    Books* books { nullptr };
    {
        std::lock_guard lock(m_mutex);
        books = m_books;
    }
    // Not paid here: either the lines were paid by another order or road (the order is closed), or they still owe
    // what the order asked.
    bool stillOwed = open(serial);
    auto back = link(std::string("/") + kIndexPath + "?buildingId=" + buildingId, "返回缴费首页");
    // The wallet took the money but the lines were not paid with it. If the house still owes, the
    // amount did not match the due; otherwise the bills were already paid, and backOf() tells
    // where the refund stands.
    if (books && books->walletPaid(serial))
        return page("缴费结果",
            "<h1>缴费未完成</h1><p>" + address + "</p><p>已收到订单号 " + SeedXml::escaped(serial) + " 的付款，"
                + (stillOwed ? std::string("但与待缴金额不符，账单未缴。")
                             : std::string("但这些账单已经缴清，这笔付款没有缴任何账单。"))
                + backOf(books->owedBack(serial)) + "</p>" + back + ways());
    // No money taken and nothing owed any more: the order is closed.
    if (!stillOwed)
        return page("缴费结果",
            "<h1>尚未付款</h1><p>" + address + "</p><p>订单号 " + SeedXml::escaped(serial)
                + " 的账单已经缴清或已有变动，本订单已关闭，没有扣款。</p>" + back + ways());
    return page("缴费结果",
        "<h1>尚未付款</h1><p>" + address + "</p><p>没有收到订单号 " + SeedXml::escaped(serial) + " 的 ¥ "
            + ChargeRecordService::yuanText(due->cents) + " 付款，账单仍未缴清，没有扣款。</p>" + back + ways());
}

Reply OperatorWebPagesService::orderList(const RecordedRequest& request) const
{
    auto resident = residentOf(request.header("User-Agent").value_or(""));
    if (!resident || resident->first.empty())
        return askForTheApp("缴费订单");
    std::string body = "<h1>缴费订单</h1>";
    auto houses = m_charges.buildingsOfUser(resident->first);
    auto payments = m_charges.payments();
    bool any = false;
    // Newest payments first, listed only for houses the resident still has; one payment can match
    // at most one house id.
    for (auto payment = payments.rbegin(); payment != payments.rend(); ++payment) {
        for (auto& house : houses) {
            if (house.buildingId != payment->buildingId)
                continue;
            any = true;
            body += "<p>" + SeedXml::escaped(payment->paySerNo) + " · " + SeedXml::escaped(house.address) + " · ¥ "
                + SeedXml::escaped(payment->payMentAmount) + " · " + stateText(payment->state) + "</p>";
        }
    }
    // What the wallet took under one of the web pages' orders and paid nothing with went back the way it came, to
    // the resident who paid it.
    Books* books { nullptr };
    {
        std::lock_guard lock(m_mutex);
        books = m_books;
    }
    // Only refunds of orders made by these pages and owned by this resident are listed; an unknown
    // amount shows as "?".
    for (auto& payment : books ? books->owedBack() : std::vector<Books::Payment> {}) {
        auto due = dueOf(payment.tradeNo);
        if (!due || payment.owner != resident->first)
            continue;
        auto house = m_charges.building(due->buildingId);
        any = true;
        body += "<p>" + SeedXml::escaped(payment.tradeNo) + " · " + SeedXml::escaped(house ? house->address : "")
            + " · ¥ " + (payment.cents ? ChargeRecordService::yuanText(*payment.cents) : std::string("?")) + " · "
            + Books::backWords(payment) + "</p>";
    }
    if (!any)
        body += "<p>还没有缴费订单。</p>";
    return page("缴费订单", body);
}

Reply OperatorWebPagesService::survey(const RecordedRequest& request)
{
    // The survey needs only the appMId parameter, not the User-Agent marker the other pages read.
    auto member = request.param("appMId").value_or("");
    if (member.empty())
        return askForTheApp("问卷调查");
    return page("社区满意度调查",
        "<h1>社区满意度调查</h1><p>您好，" + SeedXml::escaped(member)
            + "，请为本季度的物业服务打分。</p>"
              "<p><a "
              "href=\"/kvtapp/page/tazu/ownerWeixin/home/limit/detail.html?goodsId=G1001\">参与调查赠品：限时优惠</a></"
              "p>");
}

}
