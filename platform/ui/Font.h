#pragma once

namespace ui {

// The system font (the bundled CJK font when painted) at a size in points, regular or bold.
struct Font {
    double size { 17 };
    bool bold { false };

    static Font systemFont(double size) { return { size, false }; }
    static Font boldSystemFont(double size) { return { size, true }; }
    // The label's default font.
    static Font defaultFont() { return { 17, false }; }
    // The same font at factor times its size: text is laid out in device pixels, the size times the scale.
    Font scaledBy(double factor) const { return { size * factor, bold }; }

    bool operator==(const Font&) const = default;
};

}
