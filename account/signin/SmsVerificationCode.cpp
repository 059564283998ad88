/*
 * Draws, stores and checks the six-digit SMS code; issue, forget and matches all work on one
 * expected code together with the phone number it was sent to.
 */
#include "account/signin/SmsVerificationCode.h"

#include "platform/foundation/Crypto.h"

#include <array>

std::string SmsVerificationCode::draw()
{
    std::array<int, 6> digits {};
    size_t filled = 0;
    // Each pass asks for six fresh bytes. Dropped bytes leave slots unfilled, so the loop asks
    // again, and bytes beyond the sixth kept one are skipped.
    while (filled < digits.size()) {
        for (unsigned char byte : foundation::Crypto::secureRandomBytes(digits.size())) {
            // Bytes of 250 and above are dropped so that every digit is equally likely.
            if (byte >= 250 || filled == digits.size())
                continue;
            // 0 to 249 gives 25 bytes per digit; a byte of 137, for example, gives 7.
            digits[filled++] = byte % 10;
        }
    }
    return fromDigits(digits);
}

std::string SmsVerificationCode::fromDigits(std::span<const int> digits)
{
    std::string code;
    code.reserve(digits.size());
    for (int digit : digits)
        code.push_back(static_cast<char>('0' + digit));
    return code;
}

void SmsVerificationCode::issue(std::string code, std::string phone)
{
    m_code = std::move(code);
    m_phone = std::move(phone);
}

void SmsVerificationCode::forget()
{
    m_code.clear();
    m_phone.clear();
}

bool SmsVerificationCode::matches(const std::string& typed, const std::string& phone) const
{
    // isIssued is checked first, so nothing matches before issue or after forget.
    return isIssued() && typed == m_code && phone == m_phone;
}
