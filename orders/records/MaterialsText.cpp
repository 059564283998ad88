#include "orders/records/MaterialsText.h"

#include "platform/foundation/TextBounds.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <map>
#include <string_view>

namespace {

// Calls f with each piece of the text between separators, as the text's own characters; stops early when f
// returns false. A text without separators is one piece, and an empty text one empty piece.
template<class F>
void forEachPiece(std::string_view text, char separator, F f)
{
    for (;;) {
        auto end = text.find(separator);
        if (!f(text.substr(0, end)) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

using Field = std::optional<std::string> materialsModel::*;

// The line's field for a key of the detail layout; null for any other key.
Field fieldFor(std::string_view key)
{
    static constexpr std::pair<std::string_view, Field> kFields[] {
        { "goodsId", &materialsModel::CommodityId },
        { "goodsName", &materialsModel::CommodityName },
        { "numbers", &materialsModel::CommodityNum },
        { "unitPrice", &materialsModel::CommodityPrice },
        { "goodsUrl", &materialsModel::CommodityPic },
        { "reviews", &materialsModel::CommodityReviews },
        { "asState", &materialsModel::CommodityState },
    };
    for (auto& [name, field] : kFields) {
        if (name == key)
            return field;
    }
    return nullptr;
}

using Pairs = std::map<std::string, std::optional<std::string>>;

materialsModel lineFromPairs(const Pairs& pairs)
{
    auto value = [&pairs](const char* key) -> std::optional<std::string> {
        auto found = pairs.find(key);
        return found == pairs.end() ? std::nullopt : found->second;
    };
    materialsModel line;
    line.CommodityId = value("goodsId");
    line.CommodityName = value("goodsName");
    line.CommodityNum = value("numbers");
    line.CommodityPrice = value("unitPrice");
    line.CommodityPic = value("goodsUrl");
    line.CommodityReviews = value("reviews");
    line.CommodityState = value("asState");
    return line;
}

// Reads an array of flat objects, keeping each scalar as the text it was written with (numbers included,
// so "10.00" stays "10.00"). Anything but objects in the array makes the text "not ours".
class LinesReader : public nlohmann::json::json_sax_t {
public:
    std::vector<Pairs> objects;
    bool wrongShape { false };

    bool null() override { return scalar(std::nullopt); }
    bool boolean(bool value) override { return scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return scalar(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(std::to_string(value)); }
    bool number_float(number_float_t, const string_t& text) override { return scalar(text); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t&) override { return scalar(std::nullopt); }

    bool start_object(std::size_t) override
    {
        if (m_depth == 0)
            return shape();
        if (m_depth == 1)
            objects.emplace_back();
        else if (m_depth == 2)
            m_key.reset(); // a nested value: its key stays absent
        ++m_depth;
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        if (m_depth == 1)
            return shape();
        if (m_depth == 2)
            m_key.reset();
        ++m_depth;
        return true;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    bool key(string_t& name) override
    {
        if (m_depth == 2)
            m_key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) override { return false; }

private:
    bool shape()
    {
        wrongShape = true;
        return false;
    }
    bool scalar(std::optional<std::string> value)
    {
        if (m_depth <= 1)
            return shape();
        if (m_depth == 2 && m_key) {
            if (value)
                objects.back()[*m_key] = std::move(value);
            else
                objects.back().erase(*m_key);
            m_key.reset();
        }
        return true;
    }

    int m_depth { 0 };
    std::optional<std::string> m_key;
};

// The usual shape of the detail text, read without the general reader: an array of flat objects whose values
// are strings without escapes, true, false or null. It reads what the general reader would, and leaves
// anything else (numbers, escapes, nested values, text that is not UTF-8, any syntax error) to it, except
// where the text breaks off in a way no JSON array of objects can (a cut text), which it turns away itself.
class FlatLines {
public:
    explicit FlatLines(std::string_view text)
        : m_text(text)
    {
    }

    // The text is read twice: once to check it and count its lines, then into a vector of that size, so that
    // a long text is not copied from one growing vector into the next.
    std::optional<std::vector<materialsModel>> read()
    {
        auto count = readArray(nullptr);
        if (!count)
            return std::nullopt;
        m_surelyNotJson = false;
        std::vector<materialsModel> lines;
        lines.reserve(*count);
        m_at = 0;
        readArray(&lines);
        return lines;
    }

    // After a failed read: whether the text read so far was JSON and the next character breaks it, so that
    // the general reader would turn the text away as well.
    bool surelyNotJson() const { return m_surelyNotJson; }

private:
    // The number of lines of a text of the usual shape, filling them in when given a vector.
    std::optional<size_t> readArray(std::vector<materialsModel>* lines)
    {
        size_t count { 0 };
        // Before the opening bracket, a byte order mark is still allowed.
        if (!take('['))
            return std::nullopt;
        if (!take(']')) {
            do {
                // Anything but an object in the array is not ours, whether it is JSON or not.
                if (!take('{'))
                    return broken();
                if (!readObject(lines ? &lines->emplace_back() : nullptr))
                    return std::nullopt;
                ++count;
            } while (take(','));
            if (!take(']'))
                return broken();
        }
        // What follows the array is left to the general reader, which ends its input at a zero byte.
        skipSpace();
        if (m_at != m_text.size())
            return std::nullopt;
        return count;
    }

    // Fills the line when one is given; only checks the text otherwise.
    bool readObject(materialsModel* line)
    {
        if (take('}'))
            return true;
        do {
            std::string_view key;
            // A key must be a string; one with escapes or odd bytes is left to the general reader.
            if (!atQuote())
                return broken(), false;
            if (!readString(key))
                return false;
            if (!take(':'))
                return broken(), false;
            Field field = line ? fieldFor(key) : nullptr;
            std::string_view value;
            skipSpace();
            if (m_text.compare(m_at, 4, "null") == 0) {
                m_at += 4;
                if (field)
                    (line->*field).reset();
            } else if (m_text.compare(m_at, 4, "true") == 0 || m_text.compare(m_at, 5, "false") == 0) {
                bool yes = m_text[m_at] == 't';
                m_at += yes ? 4 : 5;
                if (field)
                    line->*field = yes ? "true" : "false";
            } else if (readString(value)) {
                if (field)
                    (line->*field).emplace(value);
            } else {
                return false;
            }
        } while (take(','));
        if (!take('}'))
            return broken(), false;
        return true;
    }

    bool atQuote()
    {
        skipSpace();
        return m_at < m_text.size() && m_text[m_at] == '"';
    }

    std::nullopt_t broken()
    {
        m_surelyNotJson = true;
        return std::nullopt;
    }

    bool readString(std::string_view& value)
    {
        if (!take('"'))
            return false;
        auto start = m_at;
        while (m_at < m_text.size()) {
            auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                value = m_text.substr(start, m_at - start);
                ++m_at;
                return validUtf8(value);
            }
            if (c == '\\' || c < 0x20)
                return false;
            ++m_at;
        }
        return false;
    }

    static bool validUtf8(std::string_view text)
    {
        size_t i = 0;
        while (i < text.size()) {
            auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                ++i;
                continue;
            }
            size_t length;
            unsigned char low = 0x80, high = 0xBF;
            if (c >= 0xC2 && c <= 0xDF)
                length = 2;
            else if (c >= 0xE0 && c <= 0xEF) {
                length = 3;
                if (c == 0xE0)
                    low = 0xA0; // no overlong forms
                else if (c == 0xED)
                    high = 0x9F; // no surrogates
            } else if (c >= 0xF0 && c <= 0xF4) {
                length = 4;
                if (c == 0xF0)
                    low = 0x90;
                else if (c == 0xF4)
                    high = 0x8F; // nothing above U+10FFFF
            } else {
                return false;
            }
            if (i + length > text.size())
                return false;
            for (size_t k = 1; k < length; ++k) {
                auto next = static_cast<unsigned char>(text[i + k]);
                if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                    return false;
            }
            i += length;
        }
        return true;
    }

    void skipSpace()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r'))
            ++m_at;
    }

    bool take(char c)
    {
        skipSpace();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    std::string_view m_text;
    size_t m_at { 0 };
    bool m_surelyNotJson { false };
};

}

std::vector<materialsModel> MaterialsText::listLayout(const std::optional<std::string>& text)
{
    std::string_view all { text ? std::string_view(*text) : std::string_view() };
    std::vector<materialsModel> lines;
    lines.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), ',')) + 1);
    forEachPiece(all, ',', [&lines](std::string_view item) {
        auto& line = lines.emplace_back();
        line.CommodityName.emplace();
        line.CommodityPrice.emplace();
        line.CommodityNum.emplace();
        Field fields[] { &materialsModel::CommodityName, &materialsModel::CommodityPrice, &materialsModel::CommodityNum,
            &materialsModel::CommoditySpecialPrice };
        size_t index { 0 };
        forEachPiece(item, ':', [&](std::string_view field) {
            (line.*fields[index]).emplace(field);
            return ++index < std::size(fields);
        });
        return true;
    });
    return lines;
}

std::vector<materialsModel> MaterialsText::detailLayout(const std::optional<std::string>& text)
{
    if (!text)
        return {};
    if (auto lines = detailLayoutAsJson(*text))
        return std::move(*lines);
    return detailLayoutByCutting(*text);
}

std::optional<std::vector<materialsModel>> MaterialsText::detailLayoutAsJson(const std::string& text)
{
    FlatLines flat(text);
    if (auto lines = flat.read())
        return lines;
    if (flat.surelyNotJson())
        return std::nullopt;
    return detailLayoutAsAnyJson(text);
}

std::optional<std::vector<materialsModel>> MaterialsText::detailLayoutAsAnyJson(const std::string& text)
{
    // No goods-lines text nests past the readers' bound; the reader itself keeps no stack.
    if (!foundation::TextBounds::jsonWithinNesting(text))
        return std::nullopt;
    LinesReader reader;
    if (!nlohmann::json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, false)
        || reader.wrongShape)
        return std::nullopt;
    std::vector<materialsModel> lines;
    lines.reserve(reader.objects.size());
    for (auto& object : reader.objects)
        lines.push_back(lineFromPairs(object));
    return lines;
}

// Each piece up to a closing brace is a line; an empty piece ends the text. Quotes are dropped, and a part
// "key:value" sets the field of its key, the value cut at any further colon, a later part winning.
std::vector<materialsModel> MaterialsText::detailLayoutByCutting(const std::string& text)
{
    std::vector<materialsModel> lines;
    if (text.size() < 2)
        return lines;
    std::string_view inner { std::string_view(text).substr(1, text.size() - 2) };
    size_t count { 0 };
    forEachPiece(inner, '}', [&count](std::string_view piece) {
        count += piece.find('{') != std::string_view::npos ? 1 : 0;
        return !piece.empty();
    });
    lines.reserve(count);
    std::string unquoted;
    forEachPiece(inner, '}', [&](std::string_view piece) {
        if (piece.empty())
            return false;
        unquoted.clear();
        std::copy_if(piece.begin(), piece.end(), std::back_inserter(unquoted), [](char c) { return c != '"'; });
        auto brace = unquoted.find('{');
        if (brace == std::string::npos)
            return true;
        auto& line = lines.emplace_back();
        forEachPiece(std::string_view(unquoted).substr(brace + 1), ',', [&line](std::string_view part) {
            auto colon = part.find(':');
            if (colon == std::string_view::npos)
                return true;
            if (Field field = fieldFor(part.substr(0, colon))) {
                auto value = part.substr(colon + 1);
                (line.*field).emplace(value.substr(0, value.find(':')));
            }
            return true;
        });
        return true;
    });
    return lines;
}
