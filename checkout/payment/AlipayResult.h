#pragma once

#include "checkout/payment/DataSigner.h"

#include <map>
#include <optional>
#include <string>

// What the Alipay client hands back for a payment: the status and the result text, which repeats the
// order's fields with success="true" and is signed by Alipay (sign_type="RSA"&sign="<Base64>" at its end,
// over everything before "&sign_type=").
class AlipayResult {
public:
    // The success flag as the pay page has always read it: the value of the last piece with a "success"
    // element, after the quotes are dropped; "fail" when there is none.
    static std::string successFlag(const std::string& result);

    // The fields of the text, quotes dropped. Nothing when a key comes twice (the text could then be read
    // two ways) or a piece has no "=".
    static std::optional<std::map<std::string, std::string>> fields(const std::string& result);

    // Paid only when the status is "9000", the success flag "true", Alipay's signature verifies, and the
    // trade number and fee are the order's own.
    static bool isPaid(const std::string& status, const std::string& result, const std::string& tradeNo,
        const std::string& totalFee, DataVerifier& alipayVerifier);
};
