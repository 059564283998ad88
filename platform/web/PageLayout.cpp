#include "platform/web/PageLayout.h"

#include <algorithm>

namespace web {

namespace {

    using Kind = HtmlDocument::Block::Kind;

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
    return ui::Font::boldSystemFont(sizes[std::clamp(block.level, 1, 6) - 1]);
}

ui::Color PageLayout::textColor() { return ui::Color::white(0.2); }
ui::Color PageLayout::linkColor() { return ui::Color::tint(); }
ui::Color PageLayout::ruleColor() { return ui::Color::white(0.8); }

PageLayout::PageLayout(const HtmlDocument& document, double width, const ui::TextMeasurer& measurer)
    : m_width(std::max(0.0, width))
{
    const double contentWidth = std::max(1.0, m_width - 2 * SideMargin);
    double y = TopMargin;
    const HtmlDocument::Block* previous = nullptr;
    auto& blocks = document.blocks();
    for (size_t index = 0; index < blocks.size(); ++index) {
        auto& block = blocks[index];
        auto spacing = spacingFor(block);
        bool rowAfterRow = previous && previous->kind == Kind::TableRow && block.kind == Kind::TableRow;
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
            double indent = ListIndent * std::clamp(block.level - 1, 0, DeepestIndentedList - 1);
            double x = SideMargin + indent;
            if (!block.marker.empty())
                placeText({ { block.marker } }, font, color, x, y, ListIndent, index, measurer);
            y += placeText(block.runs, font, color, x + ListIndent,
                y, std::max(1.0, contentWidth - indent - ListIndent), index, measurer);
            break;
        }
        case Kind::TableRow: {
            if (!rowAfterRow)
                m_rules.push_back({ SideMargin, y, contentWidth, RuleWidth });
            double column = contentWidth / static_cast<double>(std::max<size_t>(1, block.cells.size()));
            double tallest = 0;
            for (size_t c = 0; c < block.cells.size(); ++c) {
                auto& cell = block.cells[c];
                auto cellFont = cell.header ? ui::Font::boldSystemFont(font.size) : font;
                tallest = std::max(tallest,
                    placeText(cell.runs, cellFont, color, SideMargin + column * static_cast<double>(c) + CellPadding,
                        y + CellPadding, std::max(1.0, column - 2 * CellPadding), index, measurer));
            }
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
    if (text.empty())
        return 0;

    ui::AttributedString attributed(text);
    std::vector<LinkSpan> links;
    size_t location = 0;
    for (auto& run : runs) {
        size_t length = ui::utf16Length(run.text);
        ui::TextAttributes attributes;
        if (run.bold && !font.bold)
            attributes.font = ui::Font::boldSystemFont(font.size);
        if (run.link >= 0) {
            attributes.color = linkColor();
            attributes.underline = true;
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
    double height = std::max(size.height, measurer.lineHeight(font));
    m_pieces.push_back(
        { { x, y, width, height }, std::move(attributed), font, color, block, std::move(links), measureFont });
    return height;
}

namespace {

    // Byte offsets where the characters of UTF-8 text begin, and the text's end.
    std::vector<size_t> characterStarts(const std::string& text)
    {
        std::vector<size_t> starts;
        for (size_t i = 0; i < text.size(); ++i) {
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                starts.push_back(i);
        }
        starts.push_back(text.size());
        return starts;
    }

    // The UTF-16 position of the character under a point of a piece's own coordinates, or none past its text.
    std::optional<size_t> characterAt(const PageLayout::Piece& piece, ui::Point point, const ui::TextMeasurer& measurer)
    {
        const auto& text = piece.text.string();
        double lineHeight = measurer.lineHeight(piece.measureFont);
        if (text.empty() || lineHeight <= 0 || point.y < 0)
            return std::nullopt;
        auto line = static_cast<int>(point.y / lineHeight);
        auto linesOf = [&](size_t end) {
            auto size = measurer.measure(text.substr(0, end), piece.measureFont, piece.frame.width(), 0);
            return static_cast<int>(size.height / lineHeight + 0.5);
        };
        auto starts = characterStarts(text);
        // The character that opens the line: the first whose text so far takes one line more than the line's
        // number.
        size_t first = 0;
        while (first + 1 < starts.size() && linesOf(starts[first + 1]) <= line)
            ++first;
        if (first + 1 >= starts.size())
            return std::nullopt;
        for (size_t k = first; k + 1 < starts.size(); ++k) {
            if (linesOf(starts[k + 1]) > line + 1)
                return std::nullopt;
            auto width
                = measurer.measure(text.substr(starts[first], starts[k + 1] - starts[first]), piece.measureFont, 0, 0)
                      .width;
            if (point.x < width)
                return ui::utf16Length(text.substr(0, starts[k]));
        }
        return std::nullopt;
    }

}

std::optional<int> PageLayout::linkAt(ui::Point point, const ui::TextMeasurer& measurer) const
{
    for (const auto& piece : m_pieces) {
        if (piece.links.empty() || !piece.frame.contains(point))
            continue;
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
