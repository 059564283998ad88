/*
 * Fills an evaluation from one record, masks reviewer names by whole UTF-8 characters and reads
 * the score through the business model's rule.
 */
#include "neighbourhood/business/SurroundBusinessReviewModel.h"

#include "app/SurroundBusinessModel.h"

void SurroundBusinessReviewModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    reviewId = valueFor(record, "reviewId");
    submitName = valueFor(record, "submitName");
    submitUserId = valueFor(record, "submitUserId");
    submitDate = valueFor(record, "submitDate");
    score = valueFor(record, "score");
    perConsumption = valueFor(record, "perConsumption");
    desc = valueFor(record, "desc");
    submitUserAccount = valueFor(record, "submitUserAccount");
    filePath = valueFor(record, "filePath");
}

std::string SurroundBusinessReviewModel::maskedName(const std::optional<std::string>& name)
{
    if (!name || name->empty())
        return "****";
    // Step over whole UTF-8 characters so that no character is cut in two; a stray continuation byte
    // counts as a character of its own.
    auto length = [&](size_t at) -> size_t {
        auto lead = static_cast<unsigned char>((*name)[at]);
        // The lead byte gives the length: below 0x80 is one byte, 110xxxxx two, 1110xxxx three,
        // 11110xxx four, and anything else one.
        size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        for (size_t i = 1; i < size; ++i) {
            // A sequence cut short counts only the bytes before the first byte that is not a
            // continuation byte.
            if (at + i >= name->size() || (static_cast<unsigned char>((*name)[at + i]) & 0xC0) != 0x80)
                return i;
        }
        return size;
    };
    auto first = length(0);
    std::string masked = name->substr(0, first);
    // For example, a name of three 3-byte characters keeps its first 3 bytes and gains one star at
    // offset 3 and another at offset 6.
    for (size_t at = first; at < name->size(); at += length(at))
        masked += '*';
    return masked;
}

double SurroundBusinessReviewModel::scoreValue() const
{
    // Borrowing SurroundBusinessModel means review and business scores are read by one rule.
    SurroundBusinessModel reader;
    reader.score = score;
    return reader.scoreValue();
}
