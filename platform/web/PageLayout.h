#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/web/HtmlDocument.h"

#include <optional>
#include <vector>

namespace web {

// Sets a document's blocks on a page of a given width, as a reader shows them: side margins, headings
// larger and bold, room between paragraphs (collapsing between neighbours, as margins do in a browser),
// list items indented behind their markers, table rows as equal columns between hairlines. Everything is
// in page coordinates, from the page's top-left corner.
class PageLayout {
public:
    // Where a link stands in a piece's text, in UTF-16 units.
    struct LinkSpan {
        size_t location { 0 };
        size_t length { 0 };
        int link { -1 }; // index into the document's links()
    };

    struct Piece {
        ui::Rect frame;
        ui::AttributedString text; // bold and linked runs carry their own attributes
        ui::Font font;
        ui::Color color;
        size_t block { 0 }; // the document block the piece shows
        std::vector<LinkSpan> links;
        ui::Font measureFont; // the font the text was measured in
    };

    static constexpr double SideMargin = 16;
    static constexpr double TopMargin = 14;
    static constexpr double BottomMargin = 24;
    static constexpr double BodyFontSize = 15;

    PageLayout() = default;
    PageLayout(const HtmlDocument& document, double width, const ui::TextMeasurer& measurer = ui::TextMeasurer::shared());

    double width() const { return m_width; }
    // The page's height, margins included; no more than the margins for a page without text.
    double height() const { return m_height; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    // Hairlines above and below table rows.
    const std::vector<ui::Rect>& rules() const { return m_rules; }

    // The link under a point of the page, found in the piece's text laid out as it is drawn.
    std::optional<int> linkAt(ui::Point point, const ui::TextMeasurer& measurer = ui::TextMeasurer::shared()) const;

    static ui::Font fontFor(const HtmlDocument::Block& block);
    static ui::Color textColor();
    static ui::Color linkColor();
    static ui::Color ruleColor();

private:
    double placeText(const std::vector<HtmlDocument::Run>& runs, ui::Font font, ui::Color color, double x, double y,
        double width, size_t block, const ui::TextMeasurer& measurer);

    double m_width { 0 };
    double m_height { 0 };
    std::vector<Piece> m_pieces;
    std::vector<ui::Rect> m_rules;
};

}
