#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace ui {

// The strip of section index titles at the right edge of a table. A touch on a title, or a finger sliding
// onto one, calls onSelectIndex with its number.
class TableViewIndex : public View {
public:
    static constexpr double Width = 16;

    TableViewIndex();
    const char* className() const override { return "TableViewIndex"; }

    std::function<void(int index)> onSelectIndex;

    const std::vector<std::string>& titles() const { return m_titles; }
    void setTitles(std::vector<std::string> titles);
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color);

    // The title under a point in the strip's coordinates, the nearest one above or below the titles.
    int indexAtPoint(Point point) const;
    Rect rectForTitle(int index) const;

    void touchesBegan(const Touch&) override;
    void touchesMoved(const Touch&) override;
    void touchesEnded(const Touch&) override;
    void touchesCancelled(const Touch&) override;
    void draw(GraphicsContext&) override;

private:
    double lineHeight() const;
    void select(const Touch&);

    std::vector<std::string> m_titles;
    Color m_textColor { Color::tint() };
    int m_lastIndex { -1 };
};

}
