#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Small text rules of the flea-market pages.
namespace FleaMarketText {

// The length of the UTF-8 text in UTF-16 units, as the form's limits count it.
size_t utf16Length(const std::string& text);
// The text cut to at most maxUnits UTF-16 units, between whole characters only: an emoji or a letter with its
// marks is kept whole or dropped whole, never split.
std::string cutToUtf16Units(const std::string& text, size_t maxUnits);
// The ","-separated entries of a picture field that the image loader may fetch (http and https addresses),
// in order; empty ones and anything else are left out.
std::vector<std::string> pictureAddresses(const std::string& picture);
// The entries of a picture field split at ",", empty ones left out.
std::vector<std::string> pictureEntries(const std::string& picture);
// "tel://" and the number, when the number is non-empty and holds only dialable characters (digits, "+", "-",
// spaces, "*", "#"); else nothing.
std::string telURL(const std::string& phone);

}
