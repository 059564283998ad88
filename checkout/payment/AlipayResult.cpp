/*
 * Reads what the Alipay client returns for a payment. The result text is split at "&" into pieces,
 * and each piece at "=", with quotes dropped. successFlag reads one flag from those pieces, and
 * fields builds a key map that refuses text which could be read two ways. isPaid combines both
 * with a signature check by the verifier it is given and a match against the order's trade number
 * and fee.
 */
#include "checkout/payment/AlipayResult.h"

#include "platform/foundation/Log.h"

#include <vector>

namespace {

// Empty pieces are kept and at least one piece always comes back: "a&&b" gives "a", "", "b", and
// "" gives one empty piece.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start { 0 };
    while (true) {
        auto end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

std::string withoutQuotes(const std::string& text)
{
    std::string plain;
    for (char c : text) {
        if (c != '"')
            plain += c;
    }
    return plain;
}

}

std::string AlipayResult::successFlag(const std::string& result)
{
    std::string flag = "fail";
    // Each later piece overwrites the flag, so the last piece with a "success" element decides;
    // the break only leaves the current piece.
    for (auto& piece : split(result, '&')) {
        auto parts = split(withoutQuotes(piece), '=');
        for (auto& part : parts) {
            if (part == "success") {
                flag = parts.size() > 1 ? parts[1] : std::string();
                break;
            }
        }
    }
    return flag;
}

std::optional<std::map<std::string, std::string>> AlipayResult::fields(const std::string& result)
{
    std::map<std::string, std::string> values;
    if (result.empty())
        return values;
    for (auto& piece : split(result, '&')) {
        // Only the first "=" splits, so a Base64 signature ending in "==" keeps its padding in the
        // value.
        auto equals = piece.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        auto key = piece.substr(0, equals);
        if (!values.emplace(key, withoutQuotes(piece.substr(equals + 1))).second)
            return std::nullopt;
    }
    return values;
}

bool AlipayResult::isPaid(const std::string& status, const std::string& result, const std::string& tradeNo,
    const std::string& totalFee, DataVerifier& alipayVerifier)
{
    if (status != "9000" || successFlag(result) != "true")
        return false;
    auto values = fields(result);
    // The signed text is everything before the last "&sign_type=". A missing "sign_type" or "sign"
    // key reads as empty through operator[].
    auto signature = result.rfind("&sign_type=");
    if (!values || signature == std::string::npos || (*values)["sign_type"] != "RSA") {
        foundation::Log::warning("Alipay result without its signature");
        return false;
    }
    if (!alipayVerifier.verifyString(result.substr(0, signature), (*values)["sign"])) {
        foundation::Log::warning("Alipay result whose signature does not verify");
        return false;
    }
    if ((*values)["out_trade_no"] != tradeNo || (*values)["total_fee"] != totalFee) {
        foundation::Log::warning("Alipay result for another order or amount");
        return false;
    }
    return true;
}
