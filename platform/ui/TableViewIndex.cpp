/*
 * A vertical strip of section titles that turns touches into title indexes. The titles share the
 * strip's height in lines of at most 16 points, centred as a block. A touch or drag reports each
 * newly entered index through onSelectIndex, and repeats are skipped until the touch ends.
 */
#include "platform/ui/TableViewIndex.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

    constexpr double MaximumLineHeight = 16;

}

TableViewIndex::TableViewIndex()
    : View(Rect(0, 0, Width, 0))
{
}

void TableViewIndex::setTitles(std::vector<std::string> titles)
{
    m_titles = std::move(titles);
    setNeedsDisplay();
}

void TableViewIndex::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

double TableViewIndex::lineHeight() const
{
    if (m_titles.empty())
        return 0;
    // For example, 26 titles in 400 points give about 15.4 points per line, while 10 titles are
    // capped at 16.
    return std::min(MaximumLineHeight, frame().height() / static_cast<double>(m_titles.size()));
}

Rect TableViewIndex::rectForTitle(int index) const
{
    double line = lineHeight();
    // Ten 16-point titles in 400 points start at (400 - 160) / 2 = 120.
    double top = (frame().height() - line * static_cast<double>(m_titles.size())) / 2;
    return { 0, top + line * index, frame().width(), line };
}

int TableViewIndex::indexAtPoint(Point point) const
{
    double line = lineHeight();
    // No titles, or a zero-height strip, give -1, which select ignores.
    if (line <= 0)
        return -1;
    double top = rectForTitle(0).y();
    int index = static_cast<int>(std::floor((point.y - top) / line));
    // Points above or below the titles clamp to the first or the last.
    return std::clamp(index, 0, static_cast<int>(m_titles.size()) - 1);
}

void TableViewIndex::select(const Touch& touch)
{
    int index = indexAtPoint(convertPointFromView(touch.location, nullptr));
    // A drag reports only when it crosses into a different title.
    if (index < 0 || index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (onSelectIndex)
        onSelectIndex(index);
}

void TableViewIndex::touchesBegan(const Touch& touch)
{
    // The reset lets a new touch on the same title report it again.
    m_lastIndex = -1;
    select(touch);
}

void TableViewIndex::touchesMoved(const Touch& touch) { select(touch); }

void TableViewIndex::touchesEnded(const Touch&) { m_lastIndex = -1; }

void TableViewIndex::touchesCancelled(const Touch&) { m_lastIndex = -1; }

void TableViewIndex::draw(GraphicsContext& context)
{
    for (size_t i = 0; i < m_titles.size(); ++i) {
        context.drawText(AttributedString(m_titles[i]), rectForTitle(static_cast<int>(i)), Font::boldSystemFont(11),
            m_textColor, TextAlignment::Center, LineBreakMode::Clip, 1, true);
    }
}

}
