/*
 * Turns a mall floor's record into its fields and its goods. initWithDictionary reads the plain
 * keys and hands the GoodsList text to parseGoodsList. That parses the text as JSON and feeds each
 * element through appendEntry, flattening objects with recordOf into WaresList entries. Text that
 * is not valid JSON falls back to splitting.
 */
#include "mall/GoodWaresList.h"

#include "mall/GoodsPacking.h"
#include "platform/foundation/JsonText.h"

#include <nlohmann/json.hpp>

namespace {

// An object's members as a flat dictionary of text; none for anything but a non-empty object.
std::optional<Record> recordOf(const nlohmann::json& object)
{
    if (!object.is_object() || object.empty())
        return std::nullopt;
    Record record;
    for (auto& [key, value] : object.items()) {
        if (value.is_null())
            continue;
        record[key] = value.is_string() ? value.get<std::string>() : value.dump();
    }
    return record;
}

void appendEntry(std::vector<WaresList>& list, const nlohmann::json& object)
{
    if (auto record = recordOf(object)) {
        WaresList entry;
        entry.initWithDictionary(*record);
        list.push_back(std::move(entry));
    }
}

}

std::vector<WaresList> GoodWaresList::parseGoodsList(const std::string& text)
{
    std::vector<WaresList> list;
    // Text shorter than two characters, or an empty array, gives no goods without parsing; the
    // fallback below also needs two characters to strip the brackets.
    if (text.size() < 2 || text == "[]")
        return list;
    auto whole = foundation::parseBoundedJson(text);
    if (!whole.is_discarded()) {
        if (whole.is_array()) {
            for (auto& element : whole)
                appendEntry(list, element);
        }
        // Valid JSON that is not an array gives no goods, and the fallback is not tried.
        return list;
    }
    // Strips the outer brackets and cuts at "},"; e.g. [{a},{b}] gives "{a" and "{b}", and every
    // piece but the last gets its brace back.
    auto pieces = GoodsPacking::split(std::string_view(text).substr(1, text.size() - 2), "},");
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size())
            pieces[i] += "}";
        auto object = foundation::parseBoundedJson(pieces[i]);
        if (!object.is_discarded())
            appendEntry(list, object);
    }
    return list;
}

void GoodWaresList::initWithDictionary(const Record& record)
{
    BaseModel::initWithDictionary(record);
    gcName = valueFor(record, "gcName");
    gcId = valueFor(record, "gcId");
    clientShow = valueFor(record, "clientShow");
    goodsUrl = valueFor(record, "goodsUrl");
    goodsList = parseGoodsList(valueFor(record, "GoodsList").value_or(""));
}
