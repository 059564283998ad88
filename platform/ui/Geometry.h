/*
 * Plain value types for positions, sizes, insets and rectangles, with member-wise equality. Rect
 * derives its edges and centre from origin and size and treats its area as half-open, so its
 * minimum edges belong to it and its maximum edges do not.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

struct Point {
    double x { 0 };
    double y { 0 };

    constexpr Point() = default;
    constexpr Point(double x, double y)
        : x { x }
        , y { y }
    {
    }

    bool operator==(const Point&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };

    constexpr Size() = default;
    constexpr Size(double width, double height)
        : width { width }
        , height { height }
    {
    }

    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    /* A width or height of zero or below counts as empty. */
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    /* Half-open: for Rect(0,0,10,10) the point (0,0) is inside and (10,5) is outside, so two rects
       placed side by side never both contain a point. */
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& o) const
    {
        /* The comparisons are strict, so rects that only touch along an edge do not intersect. */
        return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
    }
    Rect intersection(const Rect& o) const
    {
        double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
        double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
        /* No overlap gives the default Rect (zero origin, zero size) rather than one with a
           negative size. */
        if (x1 <= x0 || y1 <= y0)
            return {};
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    Rect inset(const EdgeInsets& i) const
    {
        /* Each inset pulls in its own side. Rect(0,0,100,50) with left and right 5 and top 10
           becomes (5,10,90,40). Insets larger than the rect give a negative size, which isEmpty
           reports as empty. */
        return { x() + i.left, y() + i.top, width() - i.left - i.right, height() - i.top - i.bottom };
    }
    Rect offset(double dx, double dy) const { return { x() + dx, y() + dy, width(), height() }; }

    bool operator==(const Rect&) const = default;
};

}
