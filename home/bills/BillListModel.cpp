/*
 * Fills a bill line from a record's named elements. It cuts billDate's month and year by character
 * count, so multi-byte UTF-8 text is never split inside a character.
 */
#include "home/bills/BillListModel.h"

#include <string_view>

namespace {

// The characters from position `from` (counted in characters, not bytes), at most `count` of them.
std::string characters(std::string_view text, size_t from, size_t count)
{
    // Every byte that is not of the form 10xxxxxx starts a character.
    auto isLead = [](unsigned char c) { return (c & 0xC0) != 0x80; };
    size_t index = 0;
    size_t begin = text.size();
    size_t end = text.size();
    for (size_t at = 0; at < text.size(); ++at) {
        if (!isLead(static_cast<unsigned char>(text[at])))
            continue;
        if (index == from)
            begin = at;
        // end is the first byte of the character just past the range. If the text runs out first,
        // end stays at its size.
        if (index == from + count) {
            end = at;
            break;
        }
        ++index;
    }
    // A start past the text gives an empty string. For the two-character "ab", characters from 2
    // gives "".
    return begin >= end ? std::string() : std::string(text.substr(begin, end - begin));
}

}

void BillListModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    receivableId = valueFor(record, "receivableId");
    fiName = valueFor(record, "fiName");
    billDate = valueFor(record, "billDate");
    receivable = valueFor(record, "receivable");
    settlementStatus = valueFor(record, "settlementStatus");
    billType = valueFor(record, "billType");
}

std::string BillListModel::billMonth() const { return characters(billDate.value_or(""), 0, 2); }

std::string BillListModel::billYear() const { return characters(billDate.value_or(""), 2, 5); }
