#pragma once

#include <span>
#include <string>

// The code a page draws, sends by SMS and then compares with what the resident types. A code proves only
// the number it was sent to: once the number field changes, the code no longer matches and a new one is
// needed.
class SmsVerificationCode {
public:
    // Six decimal digits from the system's secure random source, each written as it was drawn, leading zeros
    // kept (0, 4, 2, 5, 1, 7 gives "042517"): every code has six digits, so none is easier to guess.
    static std::string draw();
    // The same rule for given digits.
    static std::string fromDigits(std::span<const int> digits);

    // Replaces the expected code and the number it goes to.
    void issue(std::string code, std::string phone);
    void forget();

    bool isIssued() const { return !m_code.empty(); }
    // The expected code; empty before one was drawn.
    const std::string& code() const { return m_code; }
    const std::string& phone() const { return m_phone; }
    // Exact comparison of the typed code, and the number must be the one the code was sent to.
    bool matches(const std::string& typed, const std::string& phone) const;

private:
    std::string m_code;
    std::string m_phone;
};
