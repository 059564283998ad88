/*
 * Helpers for scroll tests that drive a Window with one finger, plus a graphics context that keeps
 * what was drawn. A press is stamped with the window's touchableFrom time, while later moves and
 * lifts are stamped with the current clock. The recording context keeps lines, ellipses, texts and
 * filled rects in call order and ignores all other drawing calls.
 */
#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Window.h"

#include <string>
#include <vector>

namespace scrolltest {

inline ui::Touch touchAt(ui::Point point) { return { point, foundation::Clock::now(), 1 }; }

// A person's finger comes down once the screen stands still.
inline ui::Touch fingerDownAt(ui::Window& window, ui::Point point) { return { point, window.touchableFrom(), 1 }; }

inline void tap(ui::Window& window, ui::Point point)
{
    // The press uses the window's settle time and the lift uses the current time.
    window.sendTouchBegan(fingerDownAt(window, point));
    window.sendTouchEnded(touchAt(point));
}

// A finger put down at from, moved to to in even steps, and lifted there (unless lift is false).
inline void drag(ui::Window& window, ui::Point from, ui::Point to, bool lift = true, int steps = 4)
{
    window.sendTouchBegan(fingerDownAt(window, from));
    for (int step = 1; step <= steps; ++step) {
        // Moves land at step/steps of the way: with 4 steps, a 100-point drag moves in 25-point
        // increments.
        double t = static_cast<double>(step) / steps;
        window.sendTouchMoved(touchAt({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }));
    }
    if (lift)
        window.sendTouchEnded(touchAt(to));
}

// Keeps what a view draws, for checks on lines, dots and texts.
class RecordingContext : public ui::GraphicsContext {
public:
    struct Line {
        ui::Point from;
        ui::Point to;
        ui::Color color;
    };
    struct Ellipse {
        ui::Rect rect;
        ui::Color color;
    };
    struct Text {
        std::string text;
        ui::Rect rect;
    };

    std::vector<Line> lines;
    std::vector<Ellipse> ellipses;
    std::vector<Text> texts;
    std::vector<ui::Rect> filledRects;

    void save() override { }
    void restore() override { }
    void translate(double, double) override { }
    void clipToRect(const ui::Rect&, double) override { }
    void setAlpha(double) override { }
    // Only the rect is kept; the colour and the last argument are dropped.
    void fillRect(const ui::Rect& rect, const ui::Color&, double) override { filledRects.push_back(rect); }
    void strokeRect(const ui::Rect&, const ui::Color&, double, double) override { }
    void fillEllipse(const ui::Rect& rect, const ui::Color& color) override { ellipses.push_back({ rect, color }); }
    void drawLine(ui::Point from, ui::Point to, const ui::Color& color, double) override
    {
        lines.push_back({ from, to, color });
    }
    void fillPolygon(const std::vector<ui::Point>&, const ui::Color&) override { }
    void drawImage(const ui::Image&, const ui::Rect&, ui::ContentMode) override { }
    void drawText(const ui::AttributedString& text, const ui::Rect& rect, const ui::Font&, const ui::Color&,
        ui::TextAlignment, ui::LineBreakMode, int, bool) override
    {
        // Only the plain string of the attributed text and its rect are kept.
        texts.push_back({ text.string(), rect });
    }
};

}
