#pragma once

#include "server/OperatorServices.h"
#include "server/SubmissionKeys.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace operatorstub {

class CouponService;
class HomeServicesService;
class OrderService;
struct RecordedRequest;
struct Reply;

// Home services booked from the app's booking form, under "kvtapp/rest/goodsModuleInfo/".
//
// "uploadServiceOrders" (POST "gmId", "price", "totalMoney", "projectId", "projectName", "reserveTime",
// "userId", "receiver", "linkNumber", "receiveAddress", "couponsId", "remark") records a service order in
// OrderService's store, waiting for payment when the service is paid when booked ("先付费") and for handling
// otherwise, and answers the text "<order id>#<order number>". The order keeps its visit time as
// "yyyy-MM-dd HH:mm:ss": a "reserveTime" of "yyyy-MM-dd HH:mm" gets ":00", and "半小时内" (a visit within half
// an hour) becomes half an hour after the booking. It answers "error" for no resident, a service the
// catalogue does not hold, no time or one of neither form, contact name, phone or address, and a
// "totalMoney" that is not an amount or is more than the service's price (or, without coupons, not exactly
// that price). With the coupon module set, the coupons named must be the resident's usable coupons for the
// service and the total exactly what they leave of the price by the booking form's rule (see
// CouponService::bookingShares and couponUse); the ones that take money off are used up by the booking as it is
// added, whole or none, so a coupon pays for one booking only, and the order's "couponsId" names them. They are
// usable again when the booking is cancelled before it is paid (OrderService's "cancelOrder"). The photos are linked to
// the order id through "uploadCrmFiles"; the order is paid through OrderService's "payOrder". A booking that names an
// idempotency key (SubmissionKeys.h) sent again with the same form is answered with the booking that key made; with
// another form, "error".
class ServiceBookingService : public ServiceModule {
public:
    static constexpr const char* kSubmitPath = "kvtapp/rest/goodsModuleInfo/uploadServiceOrders";

    // One accepted booking, as it was sent.
    struct Booking {
        std::string orderId;
        std::string orderNo;
        std::vector<std::pair<std::string, std::string>> params; // the request's keys, in the order sent
    };

    ServiceBookingService(
        const std::filesystem::path& dataDir, OrderService& orders, const HomeServicesService& services);

    // The residents' coupons, which price a booking that names some.
    void setCoupons(CouponService& coupons) { m_coupons = &coupons; }

    void install(StandInServer& server) override;

    std::vector<Booking> bookings() const;

    Reply uploadServiceOrders(const RecordedRequest& request);

private:
    OrderService& m_orders;
    const HomeServicesService& m_services;
    CouponService* m_coupons { nullptr };
    mutable std::mutex m_mutex;
    SubmissionKeys m_keys;
    std::vector<Booking> m_bookings;
    int m_next { 1 };
};

}
