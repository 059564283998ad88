#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The rule of the fields in which a resident types a sum of money (a price, a spend): digits, then at most one
// point and at most two decimals. The field refuses every change that would leave anything else.
namespace AmountInput {

// Whether the text may stand in the field while typing: empty, or digits with at most one point after them
// and at most two digits after it ("12", "12.", "12.5", "12.50"; not ".5", "1.2.3", "12.345", "12a").
bool isTyping(std::string_view text);
// The field's text after the change a text field's delegate is asked about (the range in UTF-16 units).
std::string afterChange(std::string_view text, size_t location, size_t length, std::string_view replacement);
// Whether the change leaves the field holding a text that may stand there.
bool allowsChange(std::string_view text, size_t location, size_t length, std::string_view replacement);
// The amount the finished text stands for, as sent: a point with nothing after it dropped ("12." is "12");
// nothing when the text is not an amount.
std::optional<std::string> amount(std::string_view text);

}
