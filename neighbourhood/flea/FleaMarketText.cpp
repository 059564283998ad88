/*
 * Text helpers for the flea-market pages: counting and cutting UTF-8 text in UTF-16 units,
 * splitting a comma-separated picture field into entries and keeping its web addresses, and
 * building a dial link from a phone number. cutToUtf16Units repeats utf16Length after each cut,
 * and pictureAddresses filters what pictureEntries returns.
 */
#include "neighbourhood/flea/FleaMarketText.h"

#include "platform/ui/TextEditing.h"

#include <algorithm>

namespace FleaMarketText {

size_t utf16Length(const std::string& text)
{
    size_t units { 0 };
    for (size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Lead bytes only; a four-byte sequence is a surrogate pair.
        if ((byte & 0xC0) == 0x80)
            continue;
        // For "aé😀": 'a' counts 1; é's lead byte 0xC3 counts 1 and its continuation byte is
        // skipped; 😀's lead byte 0xF0 counts 2; total 4.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::string cutToUtf16Units(const std::string& text, size_t maxUnits)
{
    std::string cut = text;
    // Each pass drops the last character and counts again, so a long overflow costs one full count
    // per dropped character.
    while (!cut.empty() && utf16Length(cut) > maxUnits)
        cut.resize(ui::TextEditing::lastCharacterStart(cut));
    return cut;
}

std::vector<std::string> pictureEntries(const std::string& picture)
{
    std::vector<std::string> entries;
    size_t start { 0 };
    // "<=" lets a final empty piece be visited: for "a,,b," the entries are "a" and "b", and at
    // start 5 the find gives npos and nothing is added.
    while (start <= picture.size()) {
        auto end = picture.find(',', start);
        if (end == std::string::npos)
            end = picture.size();
        if (end > start)
            entries.push_back(picture.substr(start, end - start));
        start = end + 1;
    }
    return entries;
}

std::vector<std::string> pictureAddresses(const std::string& picture)
{
    auto entries = pictureEntries(picture);
    std::erase_if(entries, [](const std::string& entry) {
        return !entry.starts_with("http://") && !entry.starts_with("https://");
    });
    return entries;
}

std::string telURL(const std::string& phone)
{
    bool dialable = !phone.empty() && std::all_of(phone.begin(), phone.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == ' ' || c == '*' || c == '#';
    });
    // Text such as "+ -" passes the character check but has no digit, so it yields an empty
    // string.
    bool hasDigit = std::any_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
    return dialable && hasDigit ? "tel://" + phone : std::string();
}

}
