#include "server/ServiceBookingService.h"
#include "server/Unchanged.h"

#include "server/RequestContext.h"

#include "server/CouponService.h"
#include "server/HomeServicesService.h"
#include "server/OrderService.h"
#include "server/SeedXml.h"
#include "server/StandInServer.h"
#include "server/SubmissionKeys.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <optional>
#include <sstream>

namespace operatorstub {

namespace {

    Reply textReply(const std::string& text)
    {
        Reply reply;
        reply.body = SeedXml::document("<string>" + SeedXml::escaped(text) + "</string>");
        return reply;
    }

    // A money text as whole cents: digits with at most two decimals, nothing else.
    std::optional<int64_t> cents(const std::string& text)
    {
        auto dot = text.find('.');
        auto whole = text.substr(0, dot);
        auto fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
        if (whole.empty() || fraction.size() > 2 || (dot != std::string::npos && fraction.empty()))
            return std::nullopt;
        int64_t yuan = 0;
        auto [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), yuan);
        if (error != std::errc() || end != whole.data() + whole.size() || yuan < 0 || yuan > 100000000
            || whole[0] == '-')
            return std::nullopt;
        for (char c : fraction) {
            if (c < '0' || c > '9')
                return std::nullopt;
        }
        fraction.resize(2, '0');
        return yuan * 100 + (fraction[0] - '0') * 10 + (fraction[1] - '0');
    }

    std::string yuanText(int64_t value)
    {
        char text[32];
        std::snprintf(
            text, sizeof text, "%lld.%02lld", static_cast<long long>(value / 100), static_cast<long long>(value % 100));
        return text;
    }

    std::string now(const char* format, std::chrono::seconds ahead = std::chrono::seconds(0))
    {
        auto time = std::chrono::system_clock::to_time_t(RequestContext::now() + ahead);
        std::tm local {};
        localtime_r(&time, &local);
        char text[32];
        std::strftime(text, sizeof text, format, &local);
        return text;
    }

    // The visit time as the order keeps it, "yyyy-MM-dd HH:mm:ss": a booked time to the minute or second, or
    // half an hour from now for a visit within half an hour. Nothing for any other text or a date that does not
    // exist.
    std::optional<std::string> visitTime(const std::string& sent)
    {
        if (sent == "半小时内")
            return now("%Y-%m-%d %H:%M:%S", std::chrono::minutes(30));
        static constexpr const char pattern[] = "dddd-dd-dd dd:dd:dd";
        if (sent.size() != 16 && sent.size() != 19)
            return std::nullopt;
        for (size_t i = 0; i < sent.size(); ++i) {
            bool digit = sent[i] >= '0' && sent[i] <= '9';
            if (pattern[i] == 'd' ? !digit : sent[i] != pattern[i])
                return std::nullopt;
        }
        auto full = sent.size() == 16 ? sent + ":00" : sent;
        auto number = [&](size_t at, size_t length) { return std::stoi(full.substr(at, length)); };
        std::tm parts {};
        parts.tm_year = number(0, 4) - 1900;
        parts.tm_mon = number(5, 2) - 1;
        parts.tm_mday = number(8, 2);
        parts.tm_hour = number(11, 2);
        parts.tm_min = number(14, 2);
        parts.tm_sec = number(17, 2);
        // A day or time out of range comes back from the round trip as another one.
        auto when = timegm(&parts);
        std::tm back {};
        gmtime_r(&when, &back);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &back);
        if (full != text)
            return std::nullopt;
        return full;
    }

}

ServiceBookingService::ServiceBookingService(
    const std::filesystem::path& dataDir, OrderService& orders, const HomeServicesService& services)
    : m_orders(orders)
    , m_services(services)
{
    (void)dataDir;
}

void ServiceBookingService::install(StandInServer& server)
{
    server.handle(kSubmitPath, [this](const RecordedRequest& request) { return uploadServiceOrders(request); });
}

std::vector<ServiceBookingService::Booking> ServiceBookingService::bookings() const
{
    std::lock_guard lock(m_mutex);
    return m_bookings;
}

Reply ServiceBookingService::uploadServiceOrders(const RecordedRequest& request)
{
    // A booking sent again under its key (its answer was lost) is the booking it made, whatever its coupons or
    // the catalogue say now: the same form is answered with that booking's id and number, another form is refused.
    auto submission = m_keys.begin(request);
    switch (submission.seen()) {
    case SubmissionKeys::Seen::Changed:
        return textReply("error");
    case SubmissionKeys::Seen::Same:
        return textReply(submission.made());
    case SubmissionKeys::Seen::New:
        break;
    }
    auto param = [&](const char* key) { return request.param(key).value_or(""); };
    auto service = m_services.service(param("gmId"));
    auto time = visitTime(param("reserveTime"));
    if (!service || param("userId").empty() || !time || param("receiver").empty() || param("linkNumber").empty()
        || param("receiveAddress").empty())
        return unchanged(textReply("error"));
    auto priceText = service->count("goodsPrice") ? service->at("goodsPrice") : std::string();
    auto price = cents(priceText.empty() ? "0" : priceText);
    bool payFirst = service->count("payService") && service->at("payService") == "先付费";
    auto total = cents(param("totalMoney"));
    // The order is paid at the total it carries, so a total that no coupon explains is refused.
    if (payFirst && (!price || !total || *total > *price || (param("couponsId").empty() && *total != *price)))
        return unchanged(textReply("error"));
    // The coupons take off exactly what the booking form's rule says they do, and the ones that take money off
    // are spent for this booking alone; the others stay usable.
    std::vector<std::string> spent;
    if (payFirst && m_coupons && !param("couponsId").empty()) {
        std::vector<std::string> couponIds;
        std::stringstream ids(param("couponsId"));
        for (std::string id; std::getline(ids, id, ',');)
            couponIds.push_back(id);
        auto shares = m_coupons->bookingShares(param("userId"), couponIds, param("gmId"), *price);
        auto use = shares ? CouponService::couponUse(couponIds, *shares, *price - *total) : std::nullopt;
        if (!use)
            return unchanged(textReply("error"));
        spent = std::move(use->spent);
    }
    auto createDate = now("%Y-%m-%d %H:%M:%S");

    std::lock_guard lock(m_mutex);
    auto serial = m_next;
    Booking booking;
    booking.orderId = "B" + std::to_string(serial);
    booking.orderNo = now("%Y%m%d%H%M%S") + "2" + std::to_string(1000 + serial);
    ++m_next;
    std::string spentIds;
    for (auto& id : spent)
        spentIds += (spentIds.empty() ? "" : ",") + id;
    booking.params = request.params;
    OrderService::Order order;
    order.service = true;
    order.owner = param("userId");
    auto serviceName = service->count("goodsName") ? service->at("goodsName") : std::string();
    order.fields = { { "kind", "service" }, { "orderId", booking.orderId }, { "orderNum", booking.orderNo },
        { "state", payFirst ? "待付款" : "待处理" }, { "stateId", payFirst ? "1" : "2" }, { "createDate", createDate },
        { "appointmenTime", *time }, { "payment", payFirst ? "0" : "1" }, { "ifPay", "0" }, { "asState", "0" },
        { "money", payFirst ? yuanText(*total) : (price ? yuanText(*price) : "0.00") }, { "materials", serviceName },
        { "serviceName", serviceName }, { "reviews", "0" }, { "receiver", param("receiver") },
        { "linkNumber", param("linkNumber") }, { "receiveAddress", param("receiveAddress") },
        { "couponsId", m_coupons ? spentIds : param("couponsId") }, { "remark", param("remark") } };
    // The order and its coupons are taken together, whole or none, under the order store's lock.
    auto added = m_orders.addOrderTaking(std::move(order), { booking.orderNo }, [&] {
        return spent.empty()
            || m_coupons->holdFor(param("userId"), booking.orderNo, spent) == CouponService::Hold::Taken;
    });
    if (added != OrderService::Added::Added)
        return textReply("error");
    m_bookings.push_back(booking);
    auto answer = booking.orderId + "#" + booking.orderNo;
    submission.record(answer);
    return textReply(answer);
}

}
