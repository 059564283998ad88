#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

// What the web view reads from a page: its title, its blocks of text with their kind (paragraph, heading,
// list item, table row), bold and linked runs, and its links (a button's onclick is a "javascript:" link). It is a
// reader for showing a page, not a browser engine: scripts and styles are dropped and no script runs. It takes any
// bytes: malformed markup is read as far as it makes sense, never rejected.
class HtmlDocument {
public:
    struct Link {
        std::string href; // as written in the page
        std::string text;
        bool operator==(const Link&) const = default;
    };

    // A piece of a block's text in one style. Breaks from <br> are "\n" inside the text.
    struct Run {
        std::string text;
        bool bold { false };
        int link { -1 }; // index into links(), -1 outside a link
        bool operator==(const Run&) const = default;
    };

    struct Cell {
        std::vector<Run> runs;
        bool header { false }; // a <th>
        bool operator==(const Cell&) const = default;
    };

    struct Block {
        enum class Kind { Paragraph, Heading, ListItem, TableRow };
        Kind kind { Kind::Paragraph };
        // Headings: 1 to 6. List items: how deep the list is nested, from 1.
        int level { 0 };
        // List items: "•" (or "◦" when nested) in a <ul>, the item's number and a full stop in an <ol>.
        std::string marker;
        std::vector<Run> runs; // every kind but table rows
        std::vector<Cell> cells; // table rows
        bool operator==(const Block&) const = default;

        // The block's text: its runs, or its cells separated by tabs.
        std::string text() const;
    };

    static HtmlDocument parse(std::string_view html);

    const std::string& title() const { return m_title; }
    // Text of the body: tags stripped, entities decoded, whitespace collapsed, one line per block (and per
    // line break inside one).
    const std::string& text() const { return m_text; }
    const std::vector<Block>& blocks() const { return m_blocks; }
    const std::vector<Link>& links() const { return m_links; }

    // Decodes the named entities the pages use and numeric ones ("&#20320;", "&#x4F60;").
    static std::string decodeEntities(std::string_view text);

private:
    std::string m_title;
    std::string m_text;
    std::vector<Block> m_blocks;
    std::vector<Link> m_links;
};

}
