#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace ui {

enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

enum class LineBreakMode {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Left };

// What a view needs to draw itself. Coordinates are in points, in the view's own bounds; the painter
// (platform/render) implements it on cairo and pango.
class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;

    virtual void save() = 0;
    virtual void restore() = 0;
    virtual void translate(double dx, double dy) = 0;
    virtual void clipToRect(const Rect& rect, double cornerRadius) = 0;
    virtual void setAlpha(double alpha) = 0; // multiplies the alpha of everything drawn until restore

    virtual void fillRect(const Rect& rect, const Color& color, double cornerRadius = 0) = 0;
    virtual void strokeRect(const Rect& rect, const Color& color, double lineWidth, double cornerRadius = 0) = 0;
    virtual void fillEllipse(const Rect& rect, const Color& color) = 0;
    virtual void drawLine(Point from, Point to, const Color& color, double lineWidth) = 0;
    virtual void fillPolygon(const std::vector<Point>& points, const Color& color) = 0;
    virtual void drawImage(const Image& image, const Rect& rect, ContentMode mode = ContentMode::ScaleToFill) = 0;

    // Draws text laid out in rect as a label would: lines (0 for any number), alignment, line breaks;
    // vertically centred in rect when verticallyCentered.
    virtual void drawText(const AttributedString& text, const Rect& rect, const Font& font, const Color& color,
        TextAlignment alignment, LineBreakMode lineBreak, int lines, bool verticallyCentered)
        = 0;
};

}
