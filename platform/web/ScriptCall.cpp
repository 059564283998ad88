/*
 * Reads a single function call with literal arguments out of page text, without running any
 * script. parse drives a small cursor class over the text: a dotted name, an opening parenthesis,
 * up to sixteen comma-separated literals, a closing parenthesis and an optional semicolon, with
 * spaces allowed between tokens and nothing after. fromURL checks the scheme case-insensitively,
 * percent-decodes the rest and hands it to parse. Any step that does not match makes the whole
 * text no call.
 */
#include "platform/web/ScriptCall.h"

#include "platform/foundation/Utf8.h"

#include <cctype>
#include <charconv>

namespace web {

namespace {

    // Past this many literals, parse refuses the call.
    constexpr size_t maximumArguments = 16;

    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // Identifier characters as script names use them; the cast keeps std::isalpha defined for
    // bytes above 127.
    bool startsName(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }
    bool continuesName(char c) { return startsName(c) || std::isdigit(static_cast<unsigned char>(c)); }

    // A cursor over the text. Each reading method either consumes what it recognises and advances
    // m_at, or returns nothing. On failure m_at may be left partway, which does not matter because
    // parse gives up on any failure.
    class Reader {
    public:
        explicit Reader(std::string_view text)
            : m_text(text)
        {
        }

        void skipSpaces()
        {
            while (m_at < m_text.size() && isSpace(m_text[m_at]))
                ++m_at;
        }
        bool atEnd() const { return m_at >= m_text.size(); }
        bool take(char c)
        {
            if (atEnd() || m_text[m_at] != c)
                return false;
            ++m_at;
            return true;
        }

        // A name, or names joined by dots ("window.pay").
        std::optional<std::string> name()
        {
            std::string out;
            // Each pass reads one segment. A dot not followed by a name start, as in "a." or
            // "a..b", makes the whole name fail.
            do {
                if (atEnd() || !startsName(m_text[m_at]))
                    return std::nullopt;
                size_t start = m_at;
                while (m_at < m_text.size() && continuesName(m_text[m_at]))
                    ++m_at;
                if (!out.empty())
                    out += '.';
                out += m_text.substr(start, m_at - start);
            } while (take('.'));
            return out;
        }

        std::optional<nlohmann::json> literal()
        {
            if (atEnd())
                return std::nullopt;
            char c = m_text[m_at];
            if (c == '\'' || c == '"')
                return string(c);
            if (c == '-' || std::isdigit(static_cast<unsigned char>(c)))
                return number();
            // Keywords match only as whole words. "trueish" is rejected because the character
            // after "true" continues a name, while "true)" or "true" at the very end is accepted.
            for (auto [word, value] : { std::pair<std::string_view, nlohmann::json> { "true", true },
                     { "false", false }, { "null", nullptr } }) {
                if (m_text.substr(m_at, word.size()) == word
                    && (m_at + word.size() == m_text.size() || !continuesName(m_text[m_at + word.size()]))) {
                    m_at += word.size();
                    return value;
                }
            }
            return std::nullopt;
        }

    private:
        // Reads from the opening quote up to the same kind of quote. The other kind is ordinary
        // text inside, so 'say "hi"' keeps its double quotes.
        std::optional<nlohmann::json> string(char quote)
        {
            ++m_at;
            std::string out;
            while (m_at < m_text.size()) {
                char c = m_text[m_at++];
                if (c == quote) {
                    // Texts reach the app as JSON strings, which hold well-formed text only.
                    if (!foundation::isValidUtf8(out))
                        return std::nullopt;
                    return nlohmann::json(out);
                }
                if (c != '\\') {
                    out += c;
                    continue;
                }
                // A backslash as the last character leaves the string unterminated.
                if (m_at >= m_text.size())
                    return std::nullopt;
                char escaped = m_text[m_at++];
                switch (escaped) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    out += escaped;
                }
            }
            // The text ended before the closing quote.
            return std::nullopt;
        }

        // Accepts an optional minus, then digits and at most one dot: "-3", "25.50", ".5" and "5."
        // all pass, while "-" or "." alone has no digit and fails. A second dot ends the number,
        // and the caller then finds neither a comma nor a parenthesis.
        std::optional<nlohmann::json> number()
        {
            size_t start = m_at;
            take('-');
            bool digits = false;
            bool fraction = false;
            while (m_at < m_text.size()) {
                char c = m_text[m_at];
                if (std::isdigit(static_cast<unsigned char>(c))) {
                    digits = true;
                } else if (c == '.' && !fraction) {
                    fraction = true;
                } else {
                    break;
                }
                ++m_at;
            }
            if (!digits)
                return std::nullopt;
            auto text = m_text.substr(start, m_at - start);
            // Whole numbers are kept as 64-bit integers when they fit, so "25" becomes the integer
            // 25. A whole number too large for int64_t falls through to a double.
            if (!fraction) {
                int64_t whole = 0;
                auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
                if (error == std::errc() && end == text.data() + text.size())
                    return nlohmann::json(whole);
            }
            double value = 0;
            // std::stod throws out_of_range for a value beyond double's range, which makes the
            // literal fail.
            try {
                value = std::stod(std::string(text));
            } catch (const std::exception&) {
                return std::nullopt;
            }
            return nlohmann::json(value);
        }

        std::string_view m_text;
        size_t m_at { 0 };
    };

    // The value of one hexadecimal digit in either case, or -1 for any other character.
    int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }

}

std::optional<ScriptCall> ScriptCall::parse(std::string_view text)
{
    Reader reader(text);
    reader.skipSpaces();
    auto name = reader.name();
    if (!name)
        return std::nullopt;
    // "window.pay" and "pay" name the same function. Any other dotted name, such as "document.pay"
    // or "window.a.b", is refused below.
    if (name->starts_with("window."))
        name = name->substr(7);
    if (name->empty() || name->find('.') != std::string::npos)
        return std::nullopt;
    reader.skipSpaces();
    if (!reader.take('('))
        return std::nullopt;
    ScriptCall call { *name, {} };
    reader.skipSpaces();
    // An empty list "f()" ends here. Otherwise each pass needs a literal followed by a comma or
    // the closing parenthesis, so "f(1,)" fails on the missing literal.
    if (!reader.take(')')) {
        while (true) {
            reader.skipSpaces();
            auto value = reader.literal();
            // The limit is checked before pushing, so a seventeenth literal fails the call.
            if (!value || call.arguments.size() >= maximumArguments)
                return std::nullopt;
            call.arguments.push_back(std::move(*value));
            reader.skipSpaces();
            if (reader.take(')'))
                break;
            if (!reader.take(','))
                return std::nullopt;
        }
    }
    reader.skipSpaces();
    // One trailing semicolon is allowed. Anything else after the call, such as a second statement,
    // fails the atEnd check.
    reader.take(';');
    reader.skipSpaces();
    if (!reader.atEnd())
        return std::nullopt;
    return call;
}

std::optional<ScriptCall> ScriptCall::fromURL(std::string_view url)
{
    constexpr std::string_view scheme = "javascript:";
    if (url.size() < scheme.size())
        return std::nullopt;
    // The address is lower-cased byte by byte against an all-lower-case scheme, so "JavaScript:"
    // matches.
    for (size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return std::nullopt;
    }
    std::string decoded;
    for (size_t i = scheme.size(); i < url.size(); ++i) {
        // A percent sign is decoded only when two hex digits follow it, so "%27" becomes a single
        // quote and a stray "%" is kept as it stands.
        if (url[i] == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            i += 2;
        } else {
            decoded += url[i];
        }
    }
    return parse(decoded);
}

}
