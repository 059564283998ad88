/*
 * Fills a parcel order from a record and turns its state code into a number and a display text;
 * stateText goes through stateNumber, so both agree on which codes count.
 */
#include "home/parcels/ExpressOrderModel.h"

#include <array>
#include <charconv>

void ExpressOrderModel::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    expressId = valueFor(record, "expressId");
    stateId = valueFor(record, "stateId");
    expressName = valueFor(record, "expressName");
    expressNo = valueFor(record, "expressNo");
    qrcode = valueFor(record, "qrcode");
    createDate = valueFor(record, "createDate");
}

int ExpressOrderModel::stateNumber(const std::optional<std::string>& stateId)
{
    if (!stateId || stateId->empty())
        return -1;
    const auto& text = *stateId;
    int value { -1 };
    // The whole text must parse: "3" gives 3, while "3a", " 3" or a value too large for int give
    // -1; "-2" parses but has no text.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return -1;
    return value;
}

std::string ExpressOrderModel::stateText(const std::optional<std::string>& stateId)
{
    static const std::array<const char*, 6> texts { "待寄件", "待取件", "已寄件", "已取件", "已取消", "已完成" };
    int number = stateNumber(stateId);
    if (number < 0 || number >= static_cast<int>(texts.size()))
        return {};
    return texts[static_cast<size_t>(number)];
}
