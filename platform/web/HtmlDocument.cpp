/*
 * Turns raw page bytes into a title, a list of text blocks and a list of links in one forward
 * pass. parse first repairs the bytes into well-formed UTF-8, then scans for '<'. Text between
 * tags is entity-decoded and handed to BlockBuilder. Comments and declarations are skipped, and
 * raw-text elements are jumped over, keeping only the first title. Every other tag in the body
 * goes to BlockBuilder's open or close. BlockBuilder keeps a stack of open elements and works out
 * from it which kind of block arriving text belongs to. It starts a new Block whenever that kind
 * or the owning element changes, while runs point at links by index. After the final finish, the
 * blocks' texts are joined with newlines into the document text.
 */
#include "platform/web/HtmlDocument.h"

#include "platform/foundation/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>

namespace web {

namespace {

    // Deeper elements are read as if they were not there, which bounds the work a closing tag costs.
    constexpr size_t maximumDepth = 512;

    // Only ASCII A to Z change, so UTF-8 lead and continuation bytes pass through untouched.
    char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Accepts 0 to 9 and a to f in either case.
    bool isHexDigit(char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

    std::string lowercased(std::string_view text)
    {
        std::string out(text);
        std::transform(out.begin(), out.end(), out.begin(), lower);
        return out;
    }

    // Where needle (lower case) next occurs in text from `from` on, in any case.
    size_t findIgnoringCase(std::string_view text, std::string_view needle, size_t from)
    {
        // An empty needle finds nothing, and neither does text shorter than the needle. When
        // `from` is past the end, the loop below never runs.
        if (needle.empty() || text.size() < needle.size())
            return std::string_view::npos;
        for (size_t i = from; i + needle.size() <= text.size(); ++i) {
            size_t k = 0;
            // Only the text is lowered, so the needle must already be lower case: "<BODY" in the
            // page matches the needle "<body".
            while (k < needle.size() && lower(text[i + k]) == needle[k])
                ++k;
            if (k == needle.size())
                return i;
        }
        return std::string_view::npos;
    }

    void appendUtf8(std::string& out, uint32_t code)
    {
        // Zero, values above U+10FFFF and the surrogate range D800 to DFFF cannot be written as
        // UTF-8 text, so they become U+FFFD; for example, "&#0;" decodes to U+FFFD.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        foundation::appendUtf8(out, code);
    }

    // The page with every byte that is not part of well-formed UTF-8 replaced by U+FFFD, so that what is
    // measured, drawn and counted in UTF-16 units later is text.
    std::string wellFormed(std::string_view bytes)
    {
        // Input that is already valid is copied whole, with no per-byte walk.
        if (foundation::isValidUtf8(bytes))
            return std::string(bytes);
        std::string out;
        // Each rejected byte grows into the three bytes of U+FFFD, so the output can be longer
        // than the input.
        out.reserve(bytes.size() + 16);
        size_t i = 0;
        while (i < bytes.size()) {
            auto lead = static_cast<unsigned char>(bytes[i]);
            // The lead byte's high bits give the sequence length: 0xxxxxxx gives 1, 110xxxxx gives
            // 2, 1110xxxx gives 3, 11110xxx gives 4. Continuation bytes and 0xF8 to 0xFF give 0.
            // For example, 0xE4 >> 4 == 0xE, so the length is 3.
            size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
            // A sequence that would run past the end, or that isValidUtf8 rejects on its own, is
            // not copied.
            if (length > 0 && i + length <= bytes.size() && foundation::isValidUtf8(bytes.substr(i, length))) {
                out.append(bytes.substr(i, length));
                i += length;
            } else {
                // Only one byte is consumed per replacement, so the bytes after it still get their
                // own chance to start a sequence: 0xE4 0x41 gives U+FFFD then "A".
                appendUtf8(out, 0xFFFD);
                ++i;
            }
        }
        return out;
    }

    // Whitespace runs become one space; the ends are trimmed.
    std::string oneLine(std::string_view text)
    {
        std::string out;
        bool pendingSpace = false;
        for (char c : text) {
            if (isSpace(c)) {
                // A space is only pending once something has been written, which drops leading
                // whitespace. Trailing whitespace leaves the flag set with nothing after it, so it
                // is dropped as well: "  a \n b " becomes "a b".
                pendingSpace = !out.empty();
                continue;
            }
            if (pendingSpace)
                out += ' ';
            pendingSpace = false;
            out += c;
        }
        return out;
    }

    bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
    {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
    }

    bool isBlockElement(const std::string& name)
    {
        // Built once, on the first call, as a function-local static.
        static const std::set<std::string> names { "address", "article", "aside", "blockquote", "body", "caption",
            "center", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption", "figure",
            "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "li", "main", "menu",
            "nav", "ol", "p", "pre", "section", "summary", "table", "tbody", "td", "tfoot", "th", "thead", "tr",
            "ul" };
        return names.count(name) > 0;
    }

    bool isVoidElement(const std::string& name)
    {
        return isOneOf(name,
            { "area", "base", "br", "col", "embed", "hr", "img", "input", "keygen", "link", "meta", "param", "source",
                "track", "wbr" });
    }

    // Elements whose content is not markup and not shown.
    bool isRawTextElement(const std::string& name)
    {
        return isOneOf(name, { "script", "style", "title", "template", "iframe", "noembed", "noframes" });
    }

    int headingLevel(const std::string& name)
    {
        // "h1" to "h6" give 1 to 6; anything else, including "h7" and "header", gives 0, which
        // callers read as false.
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
            return name[1] - '0';
        return 0;
    }

    struct Tag {
        std::string name; // lower case, without "/"
        bool closing { false };
        bool selfClosing { false };
        // Everything between the name and the '>', including a trailing '/'. It is a view into the
        // page and lives only as long as the page string.
        std::string_view attributes;
    };

    // Reads a tag that starts at html[at] == '<'; gives the position after its '>' too. Nothing when the
    // tag never ends.
    std::optional<std::pair<Tag, size_t>> readTag(std::string_view html, size_t at)
    {
        size_t i = at + 1;
        Tag tag;
        if (i < html.size() && html[i] == '/') {
            tag.closing = true;
            ++i;
        }
        size_t nameStart = i;
        // The name ends at whitespace, '/' or '>', so "<br/>" gives "br" and "</p >" gives "p".
        while (i < html.size() && !isSpace(html[i]) && html[i] != '/' && html[i] != '>')
            ++i;
        tag.name = lowercased(html.substr(nameStart, i - nameStart));
        size_t attributesStart = i;
        // A '>' inside a quoted attribute value does not end the tag.
        char quote = 0;
        for (; i < html.size(); ++i) {
            char c = html[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                // Quotes open a value only after '='.
                size_t k = i;
                while (k > attributesStart && isSpace(html[k - 1]))
                    --k;
                if (k > attributesStart && html[k - 1] == '=')
                    quote = c;
            } else if (c == '>') {
                break;
            }
        }
        // No '>' before the end of the page, including inside a quote that never closes: parse
        // stops reading here.
        if (i >= html.size())
            return std::nullopt;
        tag.attributes = html.substr(attributesStart, i - attributesStart);
        // A '/' just before '>' marks the tag self-closing, as in "<div/>" or "<br />".
        tag.selfClosing = !tag.attributes.empty() && tag.attributes.back() == '/';
        return std::pair { tag, i + 1 };
    }

    // Walks the name/value pairs in order and returns the first whose lower-cased name is
    // `wanted`, entity-decoded. An absent attribute and one without a value both give an empty
    // string.
    std::string attribute(std::string_view attributes, const std::string& wanted)
    {
        size_t i = 0;
        while (i < attributes.size()) {
            // A '/' between attributes, as in "<br />", is skipped like whitespace.
            while (i < attributes.size() && (isSpace(attributes[i]) || attributes[i] == '/'))
                ++i;
            size_t start = i;
            while (i < attributes.size() && !isSpace(attributes[i]) && attributes[i] != '=' && attributes[i] != '/')
                ++i;
            std::string name = lowercased(attributes.substr(start, i - start));
            // Nothing read as a name means i stands on a stray '=', so it is stepped over to keep
            // the scan moving.
            if (name.empty()) {
                ++i;
                continue;
            }
            while (i < attributes.size() && isSpace(attributes[i]))
                ++i;
            std::string_view value;
            if (i < attributes.size() && attributes[i] == '=') {
                ++i;
                while (i < attributes.size() && isSpace(attributes[i]))
                    ++i;
                if (i < attributes.size() && (attributes[i] == '"' || attributes[i] == '\'')) {
                    char quote = attributes[i++];
                    // An unterminated quote makes the value run to the end of the attributes.
                    size_t end = attributes.find(quote, i);
                    value = attributes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
                    i = end == std::string_view::npos ? attributes.size() : end + 1;
                } else {
                    size_t valueStart = i;
                    while (i < attributes.size() && !isSpace(attributes[i]))
                        ++i;
                    value = attributes.substr(valueStart, i - valueStart);
                }
            }
            // The first match wins; later attributes with the same name are never reached.
            if (name == wanted)
                return HtmlDocument::decodeEntities(value);
        }
        return {};
    }

    struct NamedEntity {
        const char* name;
        uint32_t code;
    };

    // Searched linearly and compared exactly, so names are case-sensitive: "&AMP;" is not decoded.
    constexpr NamedEntity namedEntities[] = {
        { "amp", '&' },
        { "lt", '<' },
        { "gt", '>' },
        { "quot", '"' },
        { "apos", '\'' },
        // Shown as a plain space, so that it collapses with the spaces around it.
        { "nbsp", ' ' },
        { "yen", 0xA5 },
        { "copy", 0xA9 },
        { "reg", 0xAE },
        { "middot", 0xB7 },
        { "times", 0xD7 },
        { "laquo", 0xAB },
        { "raquo", 0xBB },
        { "ndash", 0x2013 },
        { "mdash", 0x2014 },
        { "lsquo", 0x2018 },
        { "rsquo", 0x2019 },
        { "ldquo", 0x201C },
        { "rdquo", 0x201D },
        { "hellip", 0x2026 },
        { "trade", 0x2122 },
    };

    // The body's blocks, built as the tokens of the page arrive.
    class BlockBuilder {
    public:
        using Block = HtmlDocument::Block;
        using Run = HtmlDocument::Run;
        using Link = HtmlDocument::Link;

        // Order matters here. A link opens before implied closes and block boundaries run, and
        // those run before the new element is pushed, so the stack matches the element's real
        // parents.
        void open(const Tag& tag)
        {
            const auto& name = tag.name;
            // A <br> only breaks the line and is never pushed.
            if (name == "br") {
                lineBreak();
                return;
            }
            // An <a> without href still ends any open link, because openLink closes first.
            if (name == "a")
                openLink(attribute(tag.attributes, "href"));
            // A button that calls a function of the page is a link to that call.
            if (name == "button") {
                auto onclick = attribute(tag.attributes, "onclick");
                openLink(onclick.empty() ? std::string() : "javascript:" + onclick);
            }
            closeImplied(name);
            if (isBlockElement(name))
                blockBoundary(name);
            // Void, self-closing and too-deep elements still end blocks and open links, but are
            // not pushed, so they never own text.
            if (isVoidElement(name) || tag.selfClosing || m_stack.size() >= maximumDepth)
                return;
            // Pre-increment makes every serial at least 1, leaving 0 to mean "no owner" in
            // serialOf.
            Element element { name, ++m_serial };
            if (name == "ol") {
                auto start = attribute(tag.attributes, "start");
                // Only all-digit values shorter than 7 characters are used, which keeps stoi in
                // range. The value is stored minus one because markerForItem pre-increments it:
                // start="3" gives counter 2, so the first item is "3.".
                if (!start.empty() && start.size() < 7 && std::all_of(start.begin(), start.end(), isDigit))
                    element.counter = std::stoi(start) - 1;
            } else if (name == "li") {
                // Worked out now, while the stack still holds the item's list.
                element.marker = markerForItem();
            }
            m_stack.push_back(std::move(element));
        }

        void close(const std::string& name)
        {
            if (name == "br") {
                lineBreak();
                return;
            }
            // Either tag ends whatever link is open.
            if (name == "a" || name == "button")
                closeLink();
            if (isBlockElement(name))
                blockBoundary(name);
            // Pops the nearest open element of that name and everything opened inside it: [div, p,
            // b] with "</p>" leaves [div]. A closing tag with no match leaves the stack as it is.
            for (size_t i = m_stack.size(); i-- > 0;) {
                if (m_stack[i].name == name) {
                    m_stack.resize(i);
                    break;
                }
            }
        }

        void text(std::string_view decoded)
        {
            // Link text collects the raw decoded text, including whitespace; closeLink collapses
            // it.
            if (m_link >= 0)
                m_linkText += decoded;
            std::optional<Context> now;
            bool bold = false;
            for (char c : decoded) {
                // Whitespace only sets a flag and is never appended by itself, so text that is
                // only whitespace starts no block.
                if (isSpace(c)) {
                    m_pendingSpace = true;
                    continue;
                }
                if (!now) {
                    // The open elements don't change within one piece of text.
                    now = context();
                    bold = std::any_of(m_stack.begin(), m_stack.end(),
                        [](const Element& e) { return e.name == "b" || e.name == "strong"; });
                    // A new block starts when none is open, the kind differs or the owning element
                    // differs. Two <li> have different serials, so each gets its own block, while
                    // "<p>a <b>b</b> c" stays in one paragraph because plain text has owner 0.
                    if (!m_hasBlock || now->kind != m_current.kind || serialOf(*now) != m_owner)
                        startBlock(*now);
                }
                appendCharacter(c, *now, bold);
            }
        }

        void finish()
        {
            // Records the text of a still-open link and flushes the last block. Both calls do
            // nothing when nothing is open, so calling this again after </body> is harmless.
            closeLink();
            endBlock();
        }

        std::vector<Block> blocks;
        std::vector<Link> links;

    private:
        struct Element {
            std::string name;
            unsigned serial { 0 };
            int counter { 0 }; // items so far, in an <ol>
            std::string marker; // of an <li>
            // The marker goes on the first block of an item only; a later block of the same item,
            // after <br><br> for example, has none.
            bool markerShown { false };
        };

        // Where text arriving now belongs, read from the open elements.
        struct Context {
            Block::Kind kind { Block::Kind::Paragraph };
            int level { 0 };
            // Points into m_stack and is valid only until the stack changes, which is why text()
            // asks for a fresh context on each call.
            Element* owner { nullptr };
            // The serial of the cell being read, which tells neighbouring cells apart.
            unsigned cell { 0 };
            bool header { false };
        };

        // Walks from the innermost element outward, and the nearest heading or item decides. A td
        // or th is remembered, and the tr (or table) above it makes a row. A table reached with no
        // cell in between stops the search, so text loose in a table is a paragraph, not part of
        // an outer item.
        Context context()
        {
            Context found;
            Element* cell = nullptr;
            for (size_t i = m_stack.size(); i-- > 0;) {
                auto& element = m_stack[i];
                if (int level = headingLevel(element.name)) {
                    found = { Block::Kind::Heading, level, &element };
                    return found;
                }
                if (element.name == "li") {
                    // Counts the lists outside the item: [ul, li, ul, li] gives depth 2 for the
                    // inner item. Items outside any list still get level 1.
                    int depth = static_cast<int>(std::count_if(m_stack.begin(), m_stack.begin() + static_cast<long>(i),
                        [](const Element& e) { return e.name == "ul" || e.name == "ol" || e.name == "menu"; }));
                    found = { Block::Kind::ListItem, std::max(1, depth), &element };
                    return found;
                }
                if ((element.name == "td" || element.name == "th") && !cell)
                    cell = &element;
                if (element.name == "tr" || (element.name == "table" && cell)) {
                    found = { Block::Kind::TableRow, 0, &element, cell ? cell->serial : element.serial,
                        cell && cell->name == "th" };
                    return found;
                }
                if (element.name == "table")
                    break;
            }
            // A cell with no row or table above it still reads as a one-cell row, owned by the
            // cell.
            if (cell)
                return { Block::Kind::TableRow, 0, cell, cell->serial, cell->name == "th" };
            return found;
        }

        // Plain paragraph text has no owner, so it all shares 0 and is separated only by block
        // boundaries.
        static unsigned serialOf(const Context& context) { return context.owner ? context.owner->serial : 0; }

        void startBlock(const Context& now)
        {
            endBlock();
            m_current = {};
            m_current.kind = now.kind;
            m_current.level = now.level;
            m_owner = serialOf(now);
            // List-item contexts always carry an owner, so owner is not null here.
            if (now.kind == Block::Kind::ListItem && !now.owner->markerShown) {
                m_current.marker = now.owner->marker;
                now.owner->markerShown = true;
            }
            m_hasBlock = true;
            m_cell = 0;
            m_pendingSpace = false;
        }

        void endBlock()
        {
            if (!m_hasBlock)
                return;
            m_hasBlock = false;
            m_pendingSpace = false;
            auto trim = [](std::vector<Run>& runs) {
                // Drops break characters left at the end, repeatedly, and removes runs they empty:
                // runs {"a\n", "\n"} become {"a"}.
                while (!runs.empty() && !runs.back().text.empty() && runs.back().text.back() == '\n') {
                    runs.back().text.pop_back();
                    if (runs.back().text.empty())
                        runs.pop_back();
                }
            };
            trim(m_current.runs);
            for (auto& cell : m_current.cells)
                trim(cell.runs);
            // A block left with no content, such as one holding only <br>, is not kept.
            if (m_current.runs.empty() && m_current.cells.empty())
                return;
            blocks.push_back(std::move(m_current));
            m_current = {};
        }

        // The runs that text goes to: the block's, or in a table row those of the cell being read.
        std::vector<Run>& targetRuns(const Context& now)
        {
            if (m_current.kind != Block::Kind::TableRow)
                return m_current.runs;
            // A new cell starts when the row has none or the cell serial changed, so
            // "<tr><td>a<td>b" gives two cells. Whitespace pending from the previous cell is
            // dropped.
            if (m_current.cells.empty() || now.cell != m_cell) {
                m_current.cells.push_back({ {}, now.header });
                m_cell = now.cell;
                m_pendingSpace = false;
            }
            return m_current.cells.back().runs;
        }

        void appendCharacter(char c, const Context& now, bool bold)
        {
            auto& runs = targetRuns(now);
            // A space is written only after something on the same line, so none lands at a block
            // start or after a break.
            bool space = m_pendingSpace && !runs.empty() && !runs.back().text.empty() && runs.back().text.back() != '\n';
            m_pendingSpace = false;
            bool sameStyle = !runs.empty() && runs.back().bold == bold && runs.back().link == m_link;
            // A space between differently styled runs goes with the plain one, so that no underline or bold
            // reaches past the words.
            if (space && (sameStyle || bold || m_link >= 0))
                runs.back().text += ' ';
            if (!sameStyle)
                runs.push_back({ space && !bold && m_link < 0 ? " " : "", bold, m_link });
            runs.back().text += c;
        }

        void lineBreak()
        {
            if (!m_hasBlock)
                return;
            m_pendingSpace = false;
            // The context is asked for so that, in a table row, the break goes into the current
            // cell.
            auto& runs = targetRuns(context());
            // A break before any text is dropped.
            if (runs.empty())
                return;
            // Outside paragraphs a repeated break is simply dropped.
            if (runs.back().text.ends_with('\n')) {
                // A blank line in a paragraph parts it, as pages space paragraphs with <br><br>.
                if (m_current.kind == Block::Kind::Paragraph)
                    endBlock();
                return;
            }
            runs.back().text += '\n';
        }

        // A block element ends the block being built; inside a table row it starts a new line of the cell.
        void blockBoundary(const std::string& name)
        {
            if (!m_hasBlock)
                return;
            // Inside a row, td and th do nothing here because targetRuns separates cells. Other
            // blocks, such as a <p> in a cell, become a line break. Row parts end the row, so each
            // tr is its own block.
            bool rowPart = name == "td" || name == "th";
            if (m_current.kind == Block::Kind::TableRow && !isOneOf(name, { "tr", "table", "tbody", "thead", "tfoot" })) {
                if (!rowPart)
                    lineBreak();
                return;
            }
            endBlock();
        }

        // Elements that an opening tag ends, as browsers read them: a paragraph ends at any block, an item
        // at the next item of its list, a row at the next row, a cell at the next cell.
        void closeImplied(const std::string& name)
        {
            // Pops the nearest open element named in `names` and all above it, unless a `scope`
            // element comes first and shields the outer ones. In [ul, li, ul, li] a new <li>
            // closes only the inner item; in [p, div] a new block leaves the outer <p> open.
            auto closeOpen = [this](std::initializer_list<const char*> names, std::initializer_list<const char*> scope) {
                for (size_t i = m_stack.size(); i-- > 0;) {
                    if (isOneOf(m_stack[i].name, scope))
                        return;
                    if (isOneOf(m_stack[i].name, names)) {
                        m_stack.resize(i);
                        return;
                    }
                }
            };
            if (isBlockElement(name))
                closeOpen({ "p" }, { "li", "td", "th", "tr", "table", "div", "blockquote", "body" });
            if (headingLevel(name))
                closeOpen({ "h1", "h2", "h3", "h4", "h5", "h6" }, { "li", "td", "th", "div", "body" });
            if (name == "li")
                closeOpen({ "li" }, { "ul", "ol", "menu" });
            else if (name == "tr")
                closeOpen({ "tr" }, { "table" });
            else if (name == "td" || name == "th")
                closeOpen({ "td", "th" }, { "tr", "table" });
            else if (name == "dt" || name == "dd")
                closeOpen({ "dt", "dd" }, { "dl" });
        }

        std::string markerForItem()
        {
            int depth = 0;
            Element* list = nullptr;
            // Counts every enclosing list, while the nearest one decides the marker.
            for (size_t i = m_stack.size(); i-- > 0;) {
                if (isOneOf(m_stack[i].name, { "ul", "ol", "menu" })) {
                    if (!list)
                        list = &m_stack[i];
                    ++depth;
                }
            }
            // With start="3", the first item gives "3." and the second "4.". A <ul> inside a <ul>
            // has depth 2 and gives "◦", as does every deeper list.
            if (list && list->name == "ol")
                return std::to_string(++list->counter) + ".";
            return depth > 1 ? "◦" : "•";
        }

        void openLink(std::string href)
        {
            // Links never nest: a new <a> ends the open one first, even when the new one has no
            // href.
            closeLink();
            if (href.empty())
                return;
            // Runs store this index; links keeps one entry per opened link, in page order.
            m_link = static_cast<int>(links.size());
            links.push_back({ std::move(href), {} });
            m_linkText.clear();
        }

        void closeLink()
        {
            if (m_link < 0)
                return;
            links[static_cast<size_t>(m_link)].text = oneLine(m_linkText);
            m_link = -1;
            m_linkText.clear();
        }

        // The open elements, with the innermost last.
        std::vector<Element> m_stack;
        unsigned m_serial { 0 };
        Block m_current;
        bool m_hasBlock { false };
        // The serial of the element that owns the block being built, or 0.
        unsigned m_owner { 0 };
        // The serial of the cell whose runs are being filled in a table row.
        unsigned m_cell { 0 };
        // Whitespace has arrived since the last character was written.
        bool m_pendingSpace { false };
        // The index in links of the open link, or -1.
        int m_link { -1 };
        std::string m_linkText;
    };

    std::string textOf(const std::vector<HtmlDocument::Run>& runs)
    {
        std::string out;
        for (auto& run : runs)
            out += run.text;
        return out;
    }

}

std::string HtmlDocument::Block::text() const
{
    if (kind != Kind::TableRow)
        return textOf(runs);
    std::string out;
    // A row with cells "a" and "b" gives "a\tb".
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += '\t';
        out += textOf(cells[i].runs);
    }
    return out;
}

std::string HtmlDocument::decodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        auto semicolon = text.find(';', i);
        // No ';', or one more than 10 characters away, leaves the '&' as literal text and moves on
        // by one character, so "AT&T rules;" is kept as written.
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i++];
            continue;
        }
        auto entity = text.substr(i + 1, semicolon - i - 1);
        std::optional<uint32_t> code;
        if (entity.size() > 1 && entity[0] == '#') {
            bool hex = entity[1] == 'x' || entity[1] == 'X';
            auto digits = entity.substr(hex ? 2 : 1);
            // At most 7 digits keeps stoul from overflowing. Larger code points, such as
            // "&#9999999;", become U+FFFD in appendUtf8. "&#x4F60;" gives 0x4F60.
            bool valid = !digits.empty() && digits.size() <= 7
                && std::all_of(digits.begin(), digits.end(), hex ? isHexDigit : isDigit);
            if (valid)
                code = static_cast<uint32_t>(std::stoul(std::string(digits), nullptr, hex ? 16 : 10));
        } else {
            for (auto& named : namedEntities) {
                if (entity == named.name)
                    code = named.code;
            }
        }
        if (code) {
            appendUtf8(out, *code);
            i = semicolon + 1;
        } else {
            // Unknown entities keep their '&', and the rest is read again as ordinary text.
            out += text[i++];
        }
    }
    return out;
}

HtmlDocument HtmlDocument::parse(std::string_view bytes)
{
    HtmlDocument document;
    const std::string page = wellFormed(bytes);
    const std::string_view html = page;
    // Searched anywhere in the page and in any case. With no <body>, all text outside <head>
    // counts as body.
    bool hasBody = findIgnoringCase(html, "<body", 0) != std::string_view::npos;
    bool inBody = !hasBody;
    bool inHead = false;
    BlockBuilder builder;

    size_t i = 0;
    while (i < html.size()) {
        if (html[i] != '<') {
            auto next = html.find('<', i);
            if (next == std::string_view::npos)
                next = html.size();
            // Text outside the body or inside the head is read past and discarded.
            if (inBody && !inHead)
                builder.text(decodeEntities(html.substr(i, next - i)));
            i = next;
            continue;
        }
        if (html.substr(i, 4) == "<!--") {
            auto end = html.find("-->", i + 4);
            // An unterminated comment swallows the rest of the page.
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        char next = i + 1 < html.size() ? html[i + 1] : '\0';
        // "</" not followed by a letter, as in "</ >", counts as a bogus end tag.
        if (next == '!' || next == '?' || (next == '/' && i + 2 < html.size() && !isLetter(html[i + 2]))) {
            // Declarations, processing instructions and bogus end tags are skipped to their '>'.
            auto end = html.find('>', i + 1);
            i = end == std::string_view::npos ? html.size() : end + 1;
            continue;
        }
        // Covers "a < b", "<3" and a '<' at the very end.
        if (!isLetter(next) && next != '/') {
            // A '<' that starts no tag ("a < b") is text.
            if (inBody && !inHead)
                builder.text("<");
            ++i;
            continue;
        }
        auto read = readTag(html, i);
        // An unterminated tag ends parsing, and the text read so far is kept.
        if (!read)
            break;
        auto [tag, after] = *read;
        i = after;

        if (!tag.closing && isRawTextElement(tag.name)) {
            // The content is skipped up to the matching "</name", found in any case; with no end
            // tag it runs to the end of the page. Only the first title is kept.
            size_t end = findIgnoringCase(html, "</" + tag.name, i);
            if (end == std::string_view::npos)
                end = html.size();
            if (tag.name == "title" && document.m_title.empty())
                document.m_title = oneLine(decodeEntities(html.substr(i, end - i)));
            auto close = html.find('>', end);
            i = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        if (tag.name == "head") {
            inHead = !tag.closing;
            continue;
        }
        if (tag.name == "body") {
            // A </body> ends body text only when the page has an opening <body>; otherwise reading
            // goes on. Text after </body> is dropped until another <body> arrives.
            inBody = !tag.closing || !hasBody;
            if (!tag.closing)
                inHead = false;
            // Flushes the open block, so nothing later can extend it.
            if (!inBody)
                builder.finish();
            continue;
        }
        if (!inBody || inHead)
            continue;
        if (tag.closing)
            builder.close(tag.name);
        else
            builder.open(tag);
    }
    builder.finish();

    document.m_blocks = std::move(builder.blocks);
    document.m_links = std::move(builder.links);
    // Blocks are joined by newlines, rows by tabs between cells, and the breaks from <br> are
    // already inside the run text.
    for (auto& block : document.m_blocks) {
        if (!document.m_text.empty())
            document.m_text += '\n';
        document.m_text += block.text();
    }
    return document;
}

}
