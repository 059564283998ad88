// Reads any bytes as the cart's and the coupon picker's replies: the server's cart lines and the coupons
// that apply to goods, then prices them as the pages do.
#include "checkout/CheckoutReplies.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string reply(reinterpret_cast<const char*>(data), size);
    if (auto lines = CheckoutReplies::cartLines(reply)) {
        for (auto& line : *lines) {
            if (!line->wsId() || line->wsId()->empty())
                std::abort();
        }
        ShopCartModel::resetSpecialOfferUseRight(*lines);
        (void)ShopCartModel::calculationPriceCents(*lines);
    }
    if (auto coupons = CheckoutReplies::coupons(reply)) {
        // No coupon takes off more than the amount it applies to, nor less than nothing.
        for (auto& coupon : *coupons) {
            for (int64_t price : { int64_t { 0 }, int64_t { 1 }, int64_t { 999 }, int64_t { 10000 }, int64_t { 123456789 },
                     INT64_MAX }) {
                auto off = coupon->getDiscountMoneyWithPriceCents(price);
                if (off < 0 || off > price)
                    std::abort();
            }
        }
    }
    return 0;
}
