// Reads any bytes as the checkout's packed texts: a goods' delivery methods as the delivery picker lists
// them, and a product's price as the pay-method page takes it.
#include "checkout/order/ExpressTypeModel.h"
#include "checkout/payment/PayMethodViewController.h"
#include "checkout/payment/PaymentProductModel.h"
#include "platform/foundation/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    foundation::Log::setSink([](foundation::Log::Level, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);

    // Each method is listed once by name; one read from a malformed entry has no fields at all.
    std::vector<std::shared_ptr<ExpressTypeModel>> methods;
    ExpressTypeModel::addDeliveryMethods(methods, text);
    ExpressTypeModel::addDeliveryMethods(methods, text);
    for (size_t i = 0; i < methods.size(); ++i) {
        auto& method = *methods[i];
        if (method.ExpressTypeId().has_value() != method.ExpressTypeName().has_value()
            || method.ExpressTypeName().has_value() != method.ExpressTypePrice().has_value())
            std::abort();
        for (size_t j = 0; j < i; ++j) {
            if (methods[j]->ExpressTypeName() == method.ExpressTypeName())
                std::abort();
        }
    }

    // The price reads as whole cents that the page writes back as the same amount. Past a hundred billion
    // yuan the text no longer survives a trip through a double to the cent, and the reader stops at its
    // largest amount anyway.
    PaymentProductModel product { "", "", text };
    auto cents = PayMethodViewController::priceCents(product);
    auto yuan = PayMethodViewController::yuanText(cents);
    constexpr int64_t kExactInDouble = 10'000'000'000'000;
    if (cents > -kExactInDouble && cents < kExactInDouble
        && PayMethodViewController::centsOf(std::strtod(yuan.c_str(), nullptr)) != cents)
        std::abort();
    if (yuan.empty())
        std::abort();
    return 0;
}
