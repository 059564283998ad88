/*
 * Reads the leading decimal number of a text into whole cents, digit by digit, so no floating
 * point touches the amount. The private read reports why it refused. The public read drops that
 * reason and tooLarge checks it. readOrZero and fromCents build amounts without parsing, and
 * twoDecimals writes the cents back out.
 */
#include "home/bills/BillAmount.h"

#include <cstdlib>

namespace {

// 13 whole digits plus two cent digits make 15 digits, far inside int64_t.
constexpr size_t kMaxWholeDigits = 13;
// 10^13 yuan in cents, the first amount with 14 whole digits. "9999999999999.995" rounds up to
// exactly this and is refused.
constexpr int64_t kCentsPastMaxWholeDigits = 1'000'000'000'000'000;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}

std::optional<BillAmount> BillAmount::read(std::string_view text)
{
    Refusal refusal = Refusal::None;
    return read(text, refusal);
}

bool BillAmount::tooLarge(std::string_view text)
{
    Refusal refusal = Refusal::None;
    read(text, refusal);
    return refusal == Refusal::TooLarge;
}

std::optional<BillAmount> BillAmount::read(std::string_view text, Refusal& refusal)
{
    size_t at = 0;
    // Only space, tab, newline and carriage return count as blanks.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::string whole;
    while (at < text.size() && isDigit(text[at]))
        whole += text[at++];
    std::string fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at]))
            fraction += text[at++];
    }
    // A lone "." or "-" holds no number. ".5" is accepted because its fraction is not empty.
    if (whole.empty() && fraction.empty()) {
        refusal = Refusal::NoNumber;
        return std::nullopt;
    }
    auto firstNonZero = whole.find_first_not_of('0');
    // Leading zeros are dropped so they don't count toward the 13 digits. "000" becomes empty and
    // gives 0 cents.
    whole = firstNonZero == std::string::npos ? std::string() : whole.substr(firstNonZero);
    if (whole.size() > kMaxWholeDigits) {
        refusal = Refusal::TooLarge;
        return std::nullopt;
    }

    int64_t cents = 0;
    for (char c : whole)
        cents = cents * 10 + (c - '0');
    // Missing cent digits count as 0, so "12.5" gives 1250.
    for (size_t i = 0; i < 2; ++i)
        cents = cents * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Only the third fraction digit decides rounding. "0.125" gives 13 cents and "0.1249" gives
    // 12. The sign is applied afterwards, so rounding works on the magnitude.
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++cents;
    // Rounding may carry into a fourteenth whole digit, which the amount's own text could not be read back from.
    if (cents >= kCentsPastMaxWholeDigits) {
        refusal = Refusal::TooLarge;
        return std::nullopt;
    }

    // Digits past the cents still count, so "-0.001" is a non-zero negative even though its cents
    // are 0.
    bool nonZero = cents != 0 || fraction.find_first_not_of('0') != std::string::npos;
    BillAmount amount;
    amount.m_cents = negative ? -cents : cents;
    // A non-empty whole part after stripping zeros means at least 1 yuan; otherwise the first
    // fraction digit must be at least 1. So "0.1" reaches the minimum, "0.099" does not, and any
    // non-zero negative never does.
    amount.m_reachesMinimum = !(negative && nonZero) && (!whole.empty() || (!fraction.empty() && fraction[0] >= '1'));
    return amount;
}

// A text with no amount gives 0 cents, which does not reach the minimum.
BillAmount BillAmount::readOrZero(std::string_view text) { return read(text).value_or(BillAmount {}); }

BillAmount BillAmount::fromCents(int64_t cents)
{
    BillAmount amount;
    amount.m_cents = cents;
    // Without typed digits, the minimum is judged from cents alone: 10 cents or more.
    amount.m_reachesMinimum = cents >= 10;
    return amount;
}

std::string BillAmount::twoDecimals() const
{
    // The magnitude is split into yuan and cents, with the sign put in front. For -305, the
    // fraction "5" is padded to give "-3.05".
    int64_t magnitude = std::llabs(m_cents);
    auto fraction = std::to_string(magnitude % 100);
    return (m_cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + (fraction.size() < 2 ? "0" : "")
        + fraction;
}
