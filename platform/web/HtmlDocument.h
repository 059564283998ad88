#pragma once

#include <string>
#include <vector>

namespace web {

// What the web view reads from a page: its title, its text as plain lines and its links. It is a reader
// for showing a page, not a browser engine: scripts and styles are dropped, block elements break lines.
class HtmlDocument {
public:
    struct Link {
        std::string href; // as written in the page
        std::string text;
        bool operator==(const Link&) const = default;
    };

    static HtmlDocument parse(const std::string& html);

    const std::string& title() const { return m_title; }
    // Text of the body: tags stripped, entities decoded, whitespace collapsed, one line per block.
    const std::string& text() const { return m_text; }
    const std::vector<Link>& links() const { return m_links; }

    // Decodes the named entities the pages use and numeric ones ("&#20320;", "&#x4F60;").
    static std::string decodeEntities(const std::string& text);

private:
    std::string m_title;
    std::string m_text;
    std::vector<Link> m_links;
};

}
