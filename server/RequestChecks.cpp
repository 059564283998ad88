/*
 * Validates request text before any handler keeps it. textProblem holds every parameter name and
 * value to the general limits, and boundProblem holds chosen fields to tighter ones. Both count
 * characters through characterCount, which walks the UTF-8 with decode and refuses control
 * characters. The remaining checks parse a money amount, match a style against a comma-joined
 * list, and tell whether a request's userId names someone other than the owner.
 */
#include "server/RequestChecks.h"

#include "server/StandInServer.h"

#include <algorithm>

namespace operatorstub::RequestChecks {

namespace {

    // The length of the UTF-8 sequence that `lead` begins, or 0 for a byte that begins none.
    size_t sequenceLength(unsigned char lead)
    {
        if (lead < 0x80)
            return 1;
        // 0xC0 and 0xC1 are left out because every two-byte sequence they begin is overlong.
        if (lead >= 0xC2 && lead <= 0xDF)
            return 2;
        if (lead >= 0xE0 && lead <= 0xEF)
            return 3;
        if (lead >= 0xF0 && lead <= 0xF4)
            return 4;
        return 0;
    }

    bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

    // The code point at the start of text, with its length; nothing for a malformed, overlong or surrogate
    // sequence or one past U+10FFFF.
    std::optional<std::pair<char32_t, size_t>> decode(std::string_view text)
    {
        auto lead = static_cast<unsigned char>(text[0]);
        auto length = sequenceLength(lead);
        if (length == 0 || text.size() < length)
            return std::nullopt;
        if (length == 1)
            return std::pair { char32_t(lead), size_t(1) };
        // The lead keeps only its payload bits: for C3 A9 the mask is 0x1F, so point starts at 3
        // and becomes (3 << 6) | 0x29 = 0xE9.
        char32_t point = lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            auto byte = static_cast<unsigned char>(text[i]);
            if (!isContinuation(byte))
                return std::nullopt;
            point = (point << 6) | (byte & 0x3F);
        }
        // Indexed by length: a code point below the least that needs that many bytes is overlong,
        // so E0 80 80, which decodes to 0, is refused.
        constexpr char32_t smallest[] { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        return std::pair { point, length };
    }

    bool isControl(char32_t point, bool multiline)
    {
        // Tab, line feed and carriage return are allowed only in multiline text.
        if (point == '\t' || point == '\n' || point == '\r')
            return !multiline;
        return point < 0x20 || point == 0x7F || point == 0xFFFE || point == 0xFFFF;
    }

}

std::optional<size_t> characterCount(std::string_view text, bool multiline)
{
    size_t count { 0 };
    while (!text.empty()) {
        // Printable ASCII is counted without decoding.
        if (auto byte = static_cast<unsigned char>(text.front()); byte >= 0x20 && byte < 0x7F) {
            text.remove_prefix(1);
            ++count;
            continue;
        }
        auto decoded = decode(text);
        if (!decoded || isControl(decoded->first, multiline))
            return std::nullopt;
        text.remove_prefix(decoded->second);
        ++count;
    }
    return count;
}

std::optional<std::string> textProblem(const RecordedRequest& request)
{
    for (auto& [name, value] : request.params) {
        // A character takes at most four bytes: a longer text need not be read to be refused.
        if (name.size() > 4 * kMaximumNameCharacters || value.size() > 4 * kMaximumValueCharacters)
            return "请求内容过长";
        // Names are single-line, so a tab or line break in a name is refused; values may hold
        // them.
        auto nameLength = characterCount(name, false);
        auto valueLength = characterCount(value, true);
        if (!nameLength || !valueLength)
            return "请求含有无效字符";
        if (*nameLength > kMaximumNameCharacters || *valueLength > kMaximumValueCharacters)
            return "请求内容过长";
    }
    return std::nullopt;
}

std::optional<std::string> boundProblem(const RecordedRequest& request, std::span<const Bound> bounds)
{
    for (auto& bound : bounds) {
        auto value = request.param(bound.key);
        // A bound field that the request does not carry passes.
        if (!value)
            continue;
        // A value over four bytes per allowed character is counted as one past the limit, so it is
        // refused as too long without being read; with a limit of 20, an 81-byte value is refused.
        auto length = value->size() > 4 * bound.maximumCharacters ? bound.maximumCharacters + 1
                                                                  : characterCount(*value, bound.multiline);
        if (!length)
            return std::string(bound.label) + "含有无效字符";
        if (*length > bound.maximumCharacters)
            return std::string(bound.label) + "不能超过" + std::to_string(bound.maximumCharacters) + "字";
    }
    return std::nullopt;
}

bool isAmount(std::string_view text)
{
    auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    auto point = text.find('.');
    if (point == std::string_view::npos)
        return digits(text);
    // Only the first point splits: in "1.2.3" the decimals "2.3" are not all digits, so the text
    // fails.
    auto decimals = text.substr(point + 1);
    return digits(text.substr(0, point)) && decimals.size() <= 2 && digits(decimals);
}

bool offersStyle(std::string_view styles, std::string_view style)
{
    if (styles.empty())
        return style.empty();
    while (true) {
        auto end = styles.find(',');
        auto piece = styles.substr(0, end);
        // Empty pieces never match, so "S,,M" offers S and M, and an empty style is offered only
        // when the list itself is empty.
        if (!piece.empty() && piece == style)
            return true;
        if (end == std::string_view::npos)
            return false;
        styles.remove_prefix(end + 1);
    }
}

bool namesAnotherResident(const RecordedRequest& request, const std::string& owner)
{
    auto named = request.param("userId");
    // A request without userId names no one else and passes.
    return named && *named != owner;
}

}
