#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An amount of money as a resident types it or a bill reply sends it: the decimal number at the start of
// the text (blanks, an optional sign, digits with at most one point), read exactly. What follows the
// number is ignored; a text that does not start with one ("abc", ".", "inf", "nan") holds no amount.
// Amounts are kept as whole cents; digits past the cents round half away from zero.
class BillAmount {
public:
    // The amount at the start of the text; none when there is no number or it has, once rounded to cents, more than
    // 13 whole digits.
    static std::optional<BillAmount> read(std::string_view text);
    // Whether the text starts with a number that read() refuses for its size, not for a lack of a number.
    static bool tooLarge(std::string_view text);
    // The amount of the text, 0 when it holds none.
    static BillAmount readOrZero(std::string_view text);
    static BillAmount fromCents(int64_t cents);
    // What a resident is told of an amount that read() refuses for its size.
    static constexpr const char* tooLargeText { "缴费金额过大，最多为9999999999999.99元" };

    int64_t cents() const { return m_cents; }
    double yuan() const { return static_cast<double>(m_cents) / 100; }
    // At least 0.1 yuan, compared with every digit typed: 0.1 is, 0.099 is not.
    bool reachesMinimumPayment() const { return m_reachesMinimum; }
    // Two decimals, as "%.2f" writes them: "12.50", "-3.00".
    std::string twoDecimals() const;

private:
    enum class Refusal { None, NoNumber, TooLarge };
    static std::optional<BillAmount> read(std::string_view text, Refusal& refusal);

    int64_t m_cents { 0 };
    bool m_reachesMinimum { false };
};
