/*
 * Lays out an HtmlDocument's blocks top to bottom at a given width, giving positioned text pieces,
 * thin rules around table rows and a total height, and maps a point back to the link under it. The
 * constructor walks the blocks once, moving y down by block spacing. It calls placeText for each
 * block, which joins the runs into one attributed string, records the UTF-16 spans of linked runs,
 * measures the text and appends a Piece. linkAt finds the linked piece that holds a point. It then
 * uses characterAt, which lays out that piece's text again with the given measurer at the piece's
 * stored font and width, to find the character and the link span under it.
 */
#include "platform/web/PageLayout.h"

#include "platform/ui/TextEditing.h"

#include <algorithm>

namespace web {

namespace {

    using Kind = HtmlDocument::Block::Kind;

    // Used both as the indent for each list level and as the width of the marker column.
    constexpr double ListIndent = 22;
    // Deeper lists are indented no further, so that their text keeps a readable width.
    constexpr int DeepestIndentedList = 5;
    constexpr double CellPadding = 6;
    constexpr double RuleWidth = 0.5;

    struct Spacing {
        double before;
        double after;
    };

    Spacing spacingFor(const HtmlDocument::Block& block)
    {
        switch (block.kind) {
        case Kind::Heading:
            // Level 1 gets 16 before and 12 after, level 2 gets 16 and 8, and levels 3 to 6 get 12
            // and 6.
            return block.level <= 2 ? Spacing { 16, block.level == 1 ? 12.0 : 8.0 } : Spacing { 12, 6 };
        case Kind::ListItem:
            return { 5, 5 };
        case Kind::TableRow:
            return { 12, 12 };
        case Kind::Paragraph:
            break;
        }
        return { 10, 10 };
    }

    bool hasBold(const std::vector<HtmlDocument::Run>& runs)
    {
        return std::any_of(runs.begin(), runs.end(), [](const HtmlDocument::Run& run) { return run.bold; });
    }

}

ui::Font PageLayout::fontFor(const HtmlDocument::Block& block)
{
    if (block.kind != Kind::Heading)
        return ui::Font::systemFont(BodyFontSize);
    static constexpr double sizes[] = { 21, 18, 16, 15, 14, 14 };
    // The level is clamped, so level 0 picks 21 and level 9 picks 14.
    return ui::Font::boldSystemFont(sizes[std::clamp(block.level, 1, 6) - 1]);
}

ui::Color PageLayout::textColor() { return ui::Color::white(0.2); }
ui::Color PageLayout::linkColor() { return ui::Color::tint(); }
ui::Color PageLayout::ruleColor() { return ui::Color::white(0.8); }

PageLayout::PageLayout(const HtmlDocument& document, double width, const ui::TextMeasurer& measurer)
    : m_width(std::max(0.0, width))
{
    // Never below 1, so measuring never gets a zero or negative width when the view is narrower
    // than its margins.
    const double contentWidth = std::max(1.0, m_width - 2 * SideMargin);
    double y = TopMargin;
    const HtmlDocument::Block* previous = nullptr;
    auto& blocks = document.blocks();
    for (size_t index = 0; index < blocks.size(); ++index) {
        auto& block = blocks[index];
        auto spacing = spacingFor(block);
        bool rowAfterRow = previous && previous->kind == Kind::TableRow && block.kind == Kind::TableRow;
        // Gaps do not add up; the larger of the two is used. A paragraph (10 after) followed by an
        // h1 (16 before) is spaced 16. Consecutive rows get no gap, so they share rules.
        if (previous && !rowAfterRow)
            y += std::max(spacingFor(*previous).after, spacing.before);
        auto font = fontFor(block);
        auto color = block.kind == Kind::Heading ? ui::Color::white(0.1) : textColor();

        switch (block.kind) {
        case Kind::Paragraph:
        case Kind::Heading:
            y += placeText(block.runs, font, color, SideMargin, y, contentWidth, index, measurer);
            break;
        case Kind::ListItem: {
            // Level 1 gets 0, level 3 gets 44, and level 5 and deeper stay at 88.
            double indent = ListIndent * std::clamp(block.level - 1, 0, DeepestIndentedList - 1);
            double x = SideMargin + indent;
            // The marker sits in its own ListIndent-wide column, and its height is not added; the
            // item text's height moves y.
            if (!block.marker.empty())
                placeText({ { block.marker } }, font, color, x, y, ListIndent, index, measurer);
            y += placeText(block.runs, font, color, x + ListIndent,
                y, std::max(1.0, contentWidth - indent - ListIndent), index, measurer);
            break;
        }
        case Kind::TableRow: {
            // Only the first row of a run of rows draws a top rule; every row draws one below
            // itself, which serves as the top of the next row.
            if (!rowAfterRow)
                m_rules.push_back({ SideMargin, y, contentWidth, RuleWidth });
            // Columns are equal within a row and counted per row: 300 wide with 3 cells gives 100
            // each, of which 88 hold text.
            double column = contentWidth / static_cast<double>(std::max<size_t>(1, block.cells.size()));
            double tallest = 0;
            for (size_t c = 0; c < block.cells.size(); ++c) {
                auto& cell = block.cells[c];
                auto cellFont = cell.header ? ui::Font::boldSystemFont(font.size) : font;
                tallest = std::max(tallest,
                    placeText(cell.runs, cellFont, color, SideMargin + column * static_cast<double>(c) + CellPadding,
                        y + CellPadding, std::max(1.0, column - 2 * CellPadding), index, measurer));
            }
            // The row is as tall as its tallest cell, plus padding above and below.
            y += tallest + 2 * CellPadding;
            m_rules.push_back({ SideMargin, y, contentWidth, RuleWidth });
            break;
        }
        }
        previous = &block;
    }
    m_height = y + BottomMargin;
}

// Places the runs as one piece of text and gives its height.
double PageLayout::placeText(const std::vector<HtmlDocument::Run>& runs, ui::Font font, ui::Color color, double x,
    double y, double width, size_t block, const ui::TextMeasurer& measurer)
{
    std::string text;
    for (auto& run : runs)
        text += run.text;
    // Runs with no text add no piece and no height.
    if (text.empty())
        return 0;

    ui::AttributedString attributed(text);
    std::vector<LinkSpan> links;
    size_t location = 0;
    for (auto& run : runs) {
        // Locations and lengths are in UTF-16 units, the unit of the attributed string: "é" is 2
        // bytes but 1 unit.
        size_t length = ui::utf16Length(run.text);
        ui::TextAttributes attributes;
        if (run.bold && !font.bold)
            attributes.font = ui::Font::boldSystemFont(font.size);
        if (run.link >= 0) {
            attributes.color = linkColor();
            attributes.underline = true;
            // Neighbouring runs of the same link form one span, so a link with a bold word in it
            // (three runs) is hit-tested as one.
            if (!links.empty() && links.back().link == run.link
                && links.back().location + links.back().length == location)
                links.back().length += length;
            else
                links.push_back({ location, length, run.link });
        }
        if (attributes != ui::TextAttributes {})
            attributed.addAttributes(location, length, attributes);
        location += length;
    }
    // Bold glyphs are wider, so text with bold runs is measured bold: it may wrap sooner, never later.
    auto measureFont = hasBold(runs) ? ui::Font::boldSystemFont(font.size) : font;
    auto size = measurer.measure(text, measureFont, width, 0);
    // At least one line tall, even when the measured text is shorter.
    double height = std::max(size.height, measurer.lineHeight(font));
    m_pieces.push_back(
        { { x, y, width, height }, std::move(attributed), font, color, block, std::move(links), measureFont });
    return height;
}

namespace {

    // The UTF-16 position of the character under a point of a piece's own coordinates, or none past its text.
    // The whole text is laid out as its label draws it: a prefix of it may wrap elsewhere (the start of a word
    // that fits where the whole word does not), so no line is found by measuring prefixes.
    std::optional<size_t> characterAt(const PageLayout::Piece& piece, ui::Point point, const ui::TextMeasurer& measurer)
    {
        const auto& text = piece.text.string();
        if (text.empty())
            return std::nullopt;
        const auto& font = piece.measureFont;
        double width = piece.frame.width();
        auto caret
            = [&](size_t offset) { return measurer.caretRect(text, font, width, ui::TextAlignment::Left, offset); };
        // The caret nearest the point stands on one side or the other of the character under it.
        auto nearest = measurer.offsetAt(text, font, width, ui::TextAlignment::Left, point);
        // Offsets here are byte offsets into the UTF-8 text, turned into UTF-16 units only for the
        // result. Both the character before the nearest caret and the one after it are tried.
        for (auto start : { ui::TextEditing::previousBoundary(text, nearest), nearest }) {
            if (start >= text.size())
                continue;
            auto end = ui::TextEditing::nextBoundary(text, start);
            auto left = caret(start);
            auto right = caret(end);
            // The caret after a line's last character stands at the start of the next line.
            double rightX = right.minY() == left.minY()
                ? right.x()
                : left.x() + measurer.measure(text.substr(start, end - start), font, 0, 0).width;
            // The point must lie on the character's line and between its left and right edges.
            if (point.y >= left.minY() && point.y < left.maxY() && point.x >= left.x() && point.x < rightX)
                return ui::utf16Length(text.substr(0, start));
        }
        return std::nullopt;
    }

}

std::optional<int> PageLayout::linkAt(ui::Point point, const ui::TextMeasurer& measurer) const
{
    for (const auto& piece : m_pieces) {
        if (piece.links.empty() || !piece.frame.contains(point))
            continue;
        // The first linked piece whose frame holds the point decides, even when no link lies under
        // the point.
        auto at = characterAt(piece, { point.x - piece.frame.minX(), point.y - piece.frame.minY() }, measurer);
        if (!at)
            return std::nullopt;
        for (const auto& span : piece.links) {
            if (*at >= span.location && *at < span.location + span.length)
                return span.link;
        }
        return std::nullopt;
    }
    return std::nullopt;
}
}
