/*
 * Holds the houses, their bill lines and the payment records in memory, seeded once from
 * seed/bills.xml, with one mutex over all of them. The readers list a house's lines and records,
 * while uploadPaymentRecord and payUnpaid turn lines paid. Both of those rely on the books given
 * by setBooks to settle the wallet's payment of a serial number before anything changes. Amounts
 * are kept as two-decimal text and worked in whole cents through centsOfTwoDecimals and yuanText.
 * The books also call back into this module: a paid notice confirms waiting records, and the open
 * query asks whether a serial number still has an unconfirmed record, so calls into the books that
 * may call back are made without the lock.
 */
#include "server/ChargeRecordService.h"

#include "server/Books.h"

#include "server/SeedXml.h"
#include "server/StandInServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace operatorstub {

namespace {

    using Item = std::vector<std::pair<std::string, std::string>>;

    // Payment type of an online payment. It is the only type uploadPaymentRecord accepts and the
    // type payUnpaid records.
    constexpr const char* kOnlinePayment = "409";
    // Smallest accepted upload, 0.10 in cents.
    constexpr long long kMinimumCents = 10;
    // The most a resident may pay in the app: 13 whole digits (9999999999999.99); the app refuses more itself.
    constexpr size_t kMaxWholeDigits = 13;

    // Writes each item as an element called name, holding one child per key in the item's order,
    // with the values escaped.
    Reply listReply(const std::vector<Item>& items, const std::string& name)
    {
        std::string body = "<list>\n";
        for (auto& item : items) {
            body += "  <" + name + ">\n";
            for (auto& [key, value] : item)
                body += "    <" + key + ">" + SeedXml::escaped(value) + "</" + key + ">\n";
            body += "  </" + name + ">\n";
        }
        Reply reply;
        reply.body = SeedXml::document(body + "</list>\n");
        return reply;
    }

    Reply stringReply(const std::string& value)
    {
        Reply reply;
        reply.body = SeedXml::document("<string>" + SeedXml::escaped(value) + "</string>\n");
        return reply;
    }

    Item billItem(const ChargeRecordService::Bill& bill)
    {
        return { { "receivableId", bill.receivableId }, { "fiName", bill.fiName }, { "billDate", bill.billDate },
            { "receivable", bill.receivable }, { "settlementStatus", bill.settlementStatus },
            { "billType", bill.billType } };
    }

    // "MM/yyyy" of a bill line as "yyyy-MM".
    std::string monthOf(const std::string& billDate)
    {
        // A date without a slash gives an empty month, which billList never matches because it
        // skips an empty date.
        auto slash = billDate.find('/');
        if (slash == std::string::npos)
            return {};
        return billDate.substr(slash + 1) + "-" + billDate.substr(0, slash);
    }

    // "MM/yyyy" of a bill line as yyyy * 100 + MM, for ordering lines by month.
    int monthKey(const std::string& billDate)
    {
        // A date without a slash sorts as 0, before every dated line. Month 12 of year Y gives
        // Y*100+12, which is below Y*100+101 for month 1 of the next year.
        auto slash = billDate.find('/');
        if (slash == std::string::npos)
            return 0;
        return std::atoi(billDate.c_str() + slash + 1) * 100 + std::atoi(billDate.substr(0, slash).c_str());
    }

    // Code 409 gets the first (online) name, and any other code gets the second.
    std::string paymentTypeName(const std::string& code) { return code == kOnlinePayment ? "线上缴费" : "柜台缴费"; }

}

ChargeRecordService::ChargeRecordService(const std::filesystem::path& dataDir) { seed(dataDir); }

// Needs a point with 1 to 13 digits before it, exactly two after it, and only digits otherwise:
// "12.34" gives 1234 and "0.05" gives 5, while "12.3", ".50", "12" and "1,2.34" give none. At most
// 15 digits are read, so the value fits in long long.
std::optional<long long> ChargeRecordService::centsOfTwoDecimals(const std::string& text)
{
    auto point = text.find('.');
    if (point == std::string::npos || point == 0 || point > kMaxWholeDigits || text.size() != point + 3)
        return std::nullopt;
    long long cents = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i == point)
            continue;
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        cents = cents * 10 + (text[i] - '0');
    }
    return cents;
}

void ChargeRecordService::seed(const std::filesystem::path& dataDir)
{
    // A missing or unreadable file leaves no houses and no records.
    auto root = SeedXml::read(dataDir / "seed" / "bills.xml");
    if (!root)
        return;
    for (auto* element : SeedXml::all(*root, "building")) {
        Building building { element->field("ownerId"), element->field("userId"), element->field("ownerPhone"),
            element->field("buildingId"), element->field("address"), element->field("houseId"),
            element->field("location"), element->field("buildAddress"), element->field("isDefault"),
            element->field("authType"), element->field("prepaidAmount"), {} };
        // Each bill child becomes a line of the house. Each paymentRecord child becomes a record
        // of the house's buildingId and userId, kept in file order.
        for (auto& child : element->children) {
            if (child.name == "bill") {
                building.bills.push_back({ child.field("receivableId"), child.field("fiName"), child.field("billDate"),
                    child.field("receivable"), child.field("settlementStatus"), child.field("billType") });
            } else if (child.name == "paymentRecord") {
                m_payments.push_back(
                    { building.buildingId, child.field("payMentAmount"), building.userId, child.field("payMentDate"),
                        child.field("paymentType"), child.field("paySerNo"), child.field("state") });
            }
        }
        m_buildings.push_back(std::move(building));
    }
}

void ChargeRecordService::install(StandInServer& server)
{
    server.handleReading(kBuildingListPath, [this](const RecordedRequest& request) { return buildingList(request); });
    server.handleReading(kPaymentListPath, [this](const RecordedRequest& request) { return paymentList(request); });
    server.handleReading(
        kBillCateLogListPath, [this](const RecordedRequest& request) { return billCateLogList(request); });
    server.handle(
        kUploadPaymentRecordPath, [this](const RecordedRequest& request) { return uploadPaymentRecord(request); });
    server.handle(
        kPaymentRecordListPath, [this](const RecordedRequest& request) { return paymentRecordList(request); });
    server.handleReading(kBillListPath, [this](const RecordedRequest& request) { return billList(request); });
}

std::vector<ChargeRecordService::Payment> ChargeRecordService::payments() const
{
    std::lock_guard lock(m_mutex);
    return m_payments;
}

std::optional<ChargeRecordService::Building> ChargeRecordService::building(const std::string& buildingId) const
{
    std::lock_guard lock(m_mutex);
    auto* found = find(buildingId);
    return found ? std::optional<Building>(*found) : std::nullopt;
}

std::string ChargeRecordService::yuanText(long long cents)
{
    char text[32];
    // 1234 gives "12.34" and 5 gives "0.05".
    std::snprintf(text, sizeof text, "%lld.%02lld", cents / 100, cents % 100);
    return text;
}

std::vector<ChargeRecordService::Building> ChargeRecordService::buildingsOfUser(const std::string& userId) const
{
    std::vector<Building> found;
    std::lock_guard lock(m_mutex);
    for (auto& building : m_buildings) {
        if (!userId.empty() && building.userId == userId)
            found.push_back(building);
    }
    // stable_partition moves the default houses (isDefault "1") to the front while keeping each
    // group in stored order.
    std::stable_partition(
        found.begin(), found.end(), [](const Building& building) { return building.isDefault == "1"; });
    return found;
}

std::optional<ChargeRecordService::Payment> ChargeRecordService::payUnpaid(const std::string& userId,
    const std::string& buildingId, const std::string& paySerNo, const std::string& date, long long dueCents)
{
    std::lock_guard lock(m_mutex);
    auto found = std::find_if(m_buildings.begin(), m_buildings.end(),
        [&](const Building& building) { return !buildingId.empty() && building.buildingId == buildingId; });
    // A serial number already used by any record, of any house, refuses the payment.
    bool used = std::any_of(
        m_payments.begin(), m_payments.end(), [&](const Payment& earlier) { return earlier.paySerNo == paySerNo; });
    if (found == m_buildings.end() || userId.empty() || found->userId != userId || paySerNo.empty() || used)
        return std::nullopt;
    long long cents = 0;
    // Only lines not yet paid (billType other than "1") count, and a receivable that is not
    // two-decimal text counts as 0.
    for (auto& bill : found->bills) {
        if (bill.billType != "1")
            cents += centsOfTwoDecimals(bill.receivable).value_or(0);
    }
    // The lines are paid only by the wallet's own payment of this serial number, by this user, of what they owe.
    if (cents == 0 || cents != dueCents || !m_books
        || !m_books->settle(paySerNo, userId, cents, { "bill-" + paySerNo }))
        return std::nullopt;
    for (auto& bill : found->bills) {
        if (bill.billType == "1")
            continue;
        // Every unpaid line turns paid at once, since the books settled the whole sum.
        bill.billType = "1";
        bill.settlementStatus = "1";
    }
    Payment payment { buildingId, yuanText(cents), userId, date, kOnlinePayment, paySerNo, "3" };
    m_payments.push_back(payment);
    return payment;
}

void ChargeRecordService::setBooks(Books& books)
{
    {
        // The pointer is set under the lock, and the callbacks below take the lock themselves when
        // the books call them.
        std::lock_guard lock(m_mutex);
        m_books = &books;
    }
    // The wallet's notice of a trade confirms the records of its serial number.
    books.onPaid([this](const std::string& tradeNo) {
        std::lock_guard lock(m_mutex);
        for (auto& payment : m_payments) {
            if (payment.paySerNo == tradeNo && payment.state == kUnconfirmed)
                confirm(payment);
        }
    });
    // A record not confirmed yet waits for the wallet's payment of its serial number.
    books.onOpen([this](const std::string& tradeNo) {
        std::lock_guard lock(m_mutex);
        return std::any_of(m_payments.begin(), m_payments.end(), [&](const Payment& each) {
            return !tradeNo.empty() && each.paySerNo == tradeNo && each.state == kUnconfirmed;
        });
    });
}

void ChargeRecordService::noteOrder(const std::string& serial, const std::string& buildingId, const std::string& date)
{
    std::lock_guard lock(m_mutex);
    m_notedOrders[serial] = { buildingId, date };
}

// Nothing changes unless the books settle this serial number for the record's owner at its amount.
// A record whose amount is not two-decimal text stays unconfirmed.
void ChargeRecordService::confirm(Payment& payment)
{
    auto cents = centsOfTwoDecimals(payment.payMentAmount);
    if (!m_books || !cents
        || !m_books->settle(payment.paySerNo, payment.ownerId, *cents, { "bill-" + payment.paySerNo }))
        return;
    payment.state = kConfirmed;
    // What the record took lands on its house: the unpaid lines it covers, the oldest first and each whole, and
    // the rest in the house's prepaid balance.
    auto building = std::find_if(m_buildings.begin(), m_buildings.end(),
        [&](const Building& each) { return each.buildingId == payment.buildingId; });
    if (building == m_buildings.end())
        return;
    // With 150.00 confirmed and unpaid lines of 100.00 and then 80.00, the first line is paid and
    // 50.00 is left. The second line is not paid, and 50.00 is added to the prepaid balance. A
    // prepaid balance that is not two-decimal text restarts from 0.
    auto left = *cents;
    std::vector<Bill*> unpaid;
    for (auto& bill : building->bills) {
        if (bill.billType != "1")
            unpaid.push_back(&bill);
    }
    // stable_sort keeps lines of the same month in stored order, and a line with no slash sorts
    // first.
    std::stable_sort(unpaid.begin(), unpaid.end(),
        [](const Bill* a, const Bill* b) { return monthKey(a->billDate) < monthKey(b->billDate); });
    for (auto* bill : unpaid) {
        auto owed = centsOfTwoDecimals(bill->receivable).value_or(0);
        if (owed > left)
            break;
        left -= owed;
        bill->billType = "1";
        bill->settlementStatus = "1";
    }
    building->prepaidAmount = yuanText(centsOfTwoDecimals(building->prepaidAmount).value_or(0) + left);
}

void ChargeRecordService::setUploadAnswer(std::optional<std::string> answer)
{
    std::lock_guard lock(m_mutex);
    m_uploadAnswer = std::move(answer);
}

// An empty id never matches a house. The caller holds m_mutex.
const ChargeRecordService::Building* ChargeRecordService::find(const std::string& buildingId) const
{
    for (auto& building : m_buildings) {
        if (!buildingId.empty() && building.buildingId == buildingId)
            return &building;
    }
    return nullptr;
}

// Matches houses on ownerId, not userId, and an empty ownerId lists nothing.
Reply ChargeRecordService::buildingList(const RecordedRequest& request) const
{
    auto ownerId = request.param("ownerId").value_or("");
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    for (auto& building : m_buildings) {
        if (ownerId.empty() || building.ownerId != ownerId)
            continue;
        items.push_back(
            { { "buildingId", building.buildingId }, { "address", building.address }, { "houseId", building.houseId },
                { "location", building.location }, { "buildAddress", building.buildAddress },
                { "isDefault", building.isDefault }, { "authType", building.authType } });
    }
    return listReply(items, "building");
}

Reply ChargeRecordService::paymentList(const RecordedRequest& request) const
{
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    if (auto* building = find(request.param("buildingId").value_or(""))) {
        // An unknown house gives an empty list rather than a summary of zeros.
        long long unpaid = 0;
        for (auto& bill : building->bills) {
            if (bill.billType != "1")
                unpaid += centsOfTwoDecimals(bill.receivable).value_or(0);
        }
        items.push_back({ { "prepaidAmount", building->prepaidAmount }, { "unpaidAmount", yuanText(unpaid) } });
    }
    return listReply(items, "payment");
}

Reply ChargeRecordService::billCateLogList(const RecordedRequest& request) const
{
    // Any billType other than "0" lists every line.
    bool unpaidOnly = request.param("billType").value_or("") == "0";
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    if (auto* building = find(request.param("buildingId").value_or(""))) {
        for (auto& bill : building->bills) {
            if (!unpaidOnly || bill.billType != "1")
                items.push_back(billItem(bill));
        }
    }
    return listReply(items, "billCateLog");
}

Reply ChargeRecordService::billList(const RecordedRequest& request) const
{
    // The date is compared with each line's month as monthOf gives it.
    auto month = request.param("date").value_or("");
    std::vector<Item> items;
    std::lock_guard lock(m_mutex);
    if (auto* building = find(request.param("buildingId").value_or(""))) {
        for (auto& bill : building->bills) {
            if (!month.empty() && monthOf(bill.billDate) == month)
                items.push_back(billItem(bill));
        }
    }
    return listReply(items, "bill");
}

Reply ChargeRecordService::uploadPaymentRecord(const RecordedRequest& request)
{
    // A new record starts unconfirmed ("1") and becomes confirmed only through confirm.
    Payment payment { request.param("buildingId").value_or(""), request.param("paymentAmount").value_or(""),
        request.param("ownerId").value_or(""), request.param("paymentDate").value_or(""),
        request.param("paymentType").value_or(""), request.param("paySerNo").value_or(""), "1" };
    std::lock_guard lock(m_mutex);
    // A fixed answer skips every check and keeps nothing.
    if (m_uploadAnswer)
        return stringReply(*m_uploadAnswer);
    auto* building = find(payment.buildingId);
    auto cents = centsOfTwoDecimals(payment.payMentAmount);
    auto earlier = std::find_if(m_payments.begin(), m_payments.end(),
        [&](const Payment& each) { return !payment.paySerNo.empty() && each.paySerNo == payment.paySerNo; });
    if (earlier != m_payments.end()) {
        // The app sends a record again, as it registered it, once the wallet paid: the same record, kept once,
        // and confirmed now if the books show the wallet's payment of it. Anything else under a used serial
        // number is refused.
        bool same = earlier->buildingId == payment.buildingId && earlier->ownerId == payment.ownerId
            && earlier->payMentAmount == payment.payMentAmount && earlier->payMentDate == payment.payMentDate
            && earlier->paymentType == payment.paymentType;
        if (!same)
            return stringReply("0");
        if (earlier->state == kUnconfirmed)
            confirm(*earlier);
        return stringReply("1");
    }
    // Checked only for a serial number not used before. The amount must be at least kMinimumCents,
    // so "0.09" is refused and "0.10" is accepted.
    if (!building || payment.ownerId.empty() || building->userId != payment.ownerId || !cents || *cents < kMinimumCents
        || payment.paymentType != kOnlinePayment || payment.payMentDate.empty() || payment.paySerNo.empty())
        return stringReply("0");
    // A serial number is one resident's trade.
    if (m_books && !m_books->claim(payment.paySerNo, payment.ownerId))
        return stringReply("0");
    // confirm runs on the record before it is stored. When the books settle it, it is stored as
    // confirmed with its money already applied to the house; otherwise it is stored unconfirmed
    // and waits for the paid notice.
    confirm(payment);
    m_payments.push_back(std::move(payment));
    return stringReply("1");
}

Reply ChargeRecordService::paymentRecordList(const RecordedRequest& request) const
{
    auto buildingId = request.param("buildingId").value_or("");
    auto phone = request.param("phone").value_or("");
    std::vector<Item> items;
    Books* books { nullptr };
    {
        std::lock_guard lock(m_mutex);
        books = m_books;
    }
    // Asked without the lock: the books ask this module which serial numbers wait for their payment.
    auto owed = books ? books->owedBack() : std::vector<Books::Payment> {};
    // The lock is taken again after owedBack, so the houses and records are read as they stand at
    // that moment.
    std::lock_guard lock(m_mutex);
    auto* building = find(buildingId);
    if (!building || phone.empty() || building->ownerPhone != phone)
        return listReply(items, "paymentRecord");
    // Walks the records newest first and lists every record of the house once the phone matches
    // the owner's phone.
    for (auto payment = m_payments.rbegin(); payment != m_payments.rend(); ++payment) {
        if (payment->buildingId != buildingId)
            continue;
        items.push_back({ { "payMentAmount", payment->payMentAmount }, { "payMentDate", payment->payMentDate },
            { "paymentType", paymentTypeName(payment->paymentType) }, { "state", payment->state },
            { "paySerNo", payment->paySerNo } });
    }
    // What the wallet took under a serial number of this house and paid nothing with went back the way it came.
    for (auto& payment : owed) {
        // Another resident's payment of the house's serial number is theirs.
        if (payment.stray)
            continue;
        std::string date;
        bool ours = false;
        // A serial number belongs to this house when an order noted under it names this house, or,
        // failing that, when a record of this house carries it. The date comes from whichever of
        // the two matched.
        if (auto noted = m_notedOrders.find(payment.tradeNo); noted != m_notedOrders.end()) {
            ours = noted->second.buildingId == buildingId;
            date = noted->second.date;
        }
        for (auto& record : m_payments) {
            if (!ours && record.paySerNo == payment.tradeNo && record.buildingId == buildingId) {
                ours = true;
                date = record.payMentDate;
            }
        }
        // A refund with no known amount shows an empty amount.
        if (ours)
            items.push_back({ { "payMentAmount", payment.cents ? yuanText(*payment.cents) : std::string() },
                { "payMentDate", date },
                { "paymentType", std::string("线上缴费（") + Books::backWords(payment) + "）" },
                { "state", kRefunded } });
    }
    return listReply(items, "paymentRecord");
}

}
