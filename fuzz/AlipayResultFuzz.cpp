// Reads any bytes as the result text the Alipay client hands back, and as the Base64 of its signature.
#include "checkout/payment/AlipayResult.h"
#include "checkout/payment/Base64.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A verifier that accepts every signature, so that the checks after it are reached too.
class AcceptingVerifier : public DataVerifier {
public:
    std::string algorithmName() const override { return "RSA"; }
    bool verifyString(const std::string&, const std::string&) override { return true; }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    auto flag = AlipayResult::successFlag(text);
    auto fields = AlipayResult::fields(text);
    AcceptingVerifier verifier;
    bool paid = AlipayResult::isPaid("9000", text, "T1", "25.50", verifier);
    // Paid only with the success flag, this order and this amount, whatever the verifier says.
    if (paid && (flag != "true" || !fields || fields->at("out_trade_no") != "T1" || fields->at("total_fee") != "25.50"))
        std::abort();
    if (AlipayResult::isPaid("6001", text, "T1", "25.50", verifier))
        std::abort();
    auto bytes = Base64::decodeString(text);
    if (bytes.size() > size)
        std::abort();
    return 0;
}
