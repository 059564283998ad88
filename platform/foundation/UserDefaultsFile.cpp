#include "platform/foundation/UserDefaultsFile.h"

#include "platform/foundation/TextBounds.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace foundation {

namespace {

    using Json = nlohmann::json;

    std::optional<Value> storable(const Json& value)
    {
        if (value.is_string())
            return Value { value.get<std::string>() };
        if (value.is_boolean())
            return Value { value.get<bool>() };
        if (value.is_number_unsigned()
            && value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return Value { value.get<double>() };
        if (value.is_number_integer())
            return Value { value.get<int64_t>() };
        if (value.is_number_float())
            return Value { value.get<double>() };
        return std::nullopt;
    }

    // Puts one member in its place; a later member of the same key replaces an earlier one, as in a whole file.
    void keep(UserDefaultsFile& file, const std::string& key, const Json& value)
    {
        if (auto plain = storable(value)) {
            file.others.erase(key);
            file.values[key] = std::move(*plain);
        } else {
            file.values.erase(key);
            file.others[key] = value.dump();
        }
    }

    constexpr auto npos = std::string_view::npos;

    bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Reads a damaged text member by member. Each member's extent is found by its shape alone (a quoted text,
    // balanced brackets, or a word up to the next delimiter) and the JSON parser then decides whether it reads,
    // so one bad value costs only its own key.
    class Salvage {
    public:
        Salvage(std::string_view text, UserDefaultsFile& file)
            : m_text(text)
            , m_file(file)
        {
        }

        void run()
        {
            size_t pos = skipSpace(0);
            if (pos < m_text.size() && m_text[pos] == '{') {
                m_open = true;
                m_objectSeen = true;
                ++pos;
            } else {
                pos = passOver(pos);
            }
            while (pos < m_text.size()) {
                pos = skipSpace(pos);
                if (pos >= m_text.size())
                    break;
                if (m_text[pos] == '}') {
                    // The end of the object; whatever follows is damage that may still hold keys.
                    m_open = false;
                    pos = passOver(pos + 1);
                    continue;
                }
                if (m_text[pos] != '"') {
                    pos = passOver(pos);
                    continue;
                }
                m_open = true;
                m_objectSeen = true;
                pos = member(pos);
                pos = skipSpace(pos);
                if (pos < m_text.size() && m_text[pos] == ',')
                    ++pos;
                else if (pos < m_text.size() && m_text[pos] != '}')
                    pos = passOver(pos);
            }
            std::erase_if(m_file.lost,
                [this](const std::string& key) { return m_file.values.contains(key) || m_file.others.contains(key); });
            if (m_open || !m_objectSeen || m_restUnread)
                m_file.loss = UserDefaultsFile::Loss::Rest;
            else if (m_uncounted)
                m_file.loss = UserDefaultsFile::Loss::Uncounted;
        }

    private:
        // Reads the member whose key starts at pos; gives where the text goes on after it.
        size_t member(size_t pos)
        {
            size_t keyEnd = stringEnd(pos);
            if (keyEnd == npos) {
                m_restUnread = true;
                return m_text.size();
            }
            auto key = parse(pos, keyEnd);
            size_t colon = skipSpace(keyEnd);
            bool named = key && key->is_string();
            if (colon >= m_text.size() || m_text[colon] != ':') {
                // A key that lost its colon still has its value after it; a text alone may as well be a stray
                // value as a member that lost both.
                bool alone = colon >= m_text.size() || m_text[colon] == ',' || m_text[colon] == '}';
                if (named && !alone)
                    lose(key->get<std::string>());
                else
                    m_uncounted = true;
                return passOver(keyEnd);
            }
            size_t start = skipSpace(colon + 1);
            size_t end = start < m_text.size() ? valueEnd(start) : npos;
            if (end == npos) {
                if (named)
                    lose(key->get<std::string>());
                else
                    ++m_file.unnamedLost;
                // A list or dictionary that never closes may still hold the following members.
                if (start < m_text.size() && (m_text[start] == '{' || m_text[start] == '['))
                    return passOver(start + 1);
                m_restUnread = true;
                return m_text.size();
            }
            auto value = named && end > start ? parse(start, end) : std::nullopt;
            if (value) {
                keep(m_file, key->get<std::string>(), *value);
                return end;
            }
            if (named)
                lose(key->get<std::string>());
            else
                ++m_file.unnamedLost;
            // A list or dictionary that does not read may have closed over members of the object.
            if ((m_text[start] == '{' || m_text[start] == '[') && nextKey(start + 1) < end)
                m_uncounted = true;
            return end;
        }

        // Passes over bytes that belong to no member, up to the next key. Bytes without a quote cannot have held a
        // member; with one they may have, and when nothing follows them the rest of the text is unread.
        size_t passOver(size_t pos)
        {
            size_t next = nextKey(pos);
            if (pos < next && m_text.substr(pos, next - pos).find('"') != npos) {
                if (next >= m_text.size())
                    m_restUnread = true;
                else
                    m_uncounted = true;
            }
            return next;
        }

        void lose(const std::string& key)
        {
            if (std::find(m_file.lost.begin(), m_file.lost.end(), key) == m_file.lost.end())
                m_file.lost.push_back(key);
        }

        // A value nested past the bound does not read: it is damage, as a value cut short is. The file's object holds
        // it, one level more.
        std::optional<Json> parse(size_t start, size_t end) const
        {
            auto text = m_text.substr(start, end - start);
            if (!TextBounds::jsonWithinNesting(text, TextBounds::maxNesting - 1))
                return std::nullopt;
            auto json = Json::parse(text, nullptr, false);
            if (json.is_discarded())
                return std::nullopt;
            return json;
        }

        size_t skipSpace(size_t pos) const
        {
            while (pos < m_text.size() && isJsonSpace(m_text[pos]))
                ++pos;
            return pos;
        }

        // Just past the closing quote of the text whose opening quote is at pos; npos when it never closes.
        size_t stringEnd(size_t pos) const
        {
            for (size_t i = pos + 1; i < m_text.size(); ++i) {
                if (m_text[i] == '\\')
                    ++i;
                else if (m_text[i] == '"')
                    return i + 1;
            }
            return npos;
        }

        // Just past the value starting at pos; npos when a text or a bracket never closes.
        size_t valueEnd(size_t pos) const
        {
            char first = m_text[pos];
            if (first == '"')
                return stringEnd(pos);
            if (first == '{' || first == '[') {
                int depth = 0;
                for (size_t i = pos; i < m_text.size(); ++i) {
                    char c = m_text[i];
                    if (c == '"') {
                        i = stringEnd(i);
                        if (i == npos)
                            return npos;
                        --i;
                    } else if (c == '{' || c == '[') {
                        ++depth;
                    } else if ((c == '}' || c == ']') && --depth == 0) {
                        return i + 1;
                    }
                }
                return npos;
            }
            size_t i = pos;
            while (i < m_text.size() && !isJsonSpace(m_text[i]) && std::string_view(",:{}[]\"").find(m_text[i]) == npos)
                ++i;
            return i;
        }

        // The next place at or after pos where a member starts: a quoted text, not escaped, followed by a colon.
        size_t nextKey(size_t pos) const
        {
            for (size_t i = m_text.find('"', pos); i != npos; i = m_text.find('"', i + 1)) {
                if (i > 0 && m_text[i - 1] == '\\')
                    continue;
                size_t end = stringEnd(i);
                if (end == npos)
                    return m_text.size();
                size_t colon = skipSpace(end);
                if (colon < m_text.size() && m_text[colon] == ':')
                    return i;
            }
            return m_text.size();
        }

        std::string_view m_text;
        UserDefaultsFile& m_file;
        // Inside the object: a member may follow.
        bool m_open { false };
        // Whether an object or a member was met at all.
        bool m_objectSeen { false };
        bool m_uncounted { false };
        bool m_restUnread { false };
    };

}

UserDefaultsFile UserDefaultsFile::read(const std::string& text)
{
    UserDefaultsFile file;
    // A text nested past the bound is read member by member, so that only the members too deep are lost.
    auto json
        = TextBounds::jsonWithinNesting(text) ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
    if (!json.is_discarded() && json.is_object()) {
        for (auto& [key, value] : json.items())
            keep(file, key, value);
        return file;
    }
    file.whole = false;
    Salvage(text, file).run();
    return file;
}

std::string UserDefaultsFile::text() const
{
    Json json = Json::object();
    for (auto& [key, text] : others)
        json[key] = Json::parse(text, nullptr, false);
    for (auto& entry : values)
        std::visit([&json, &entry](auto& v) { json[entry.first] = v; }, entry.second);
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}
