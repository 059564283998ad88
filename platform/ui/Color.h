#pragma once

#include <optional>

namespace ui {

// Colour components from 0 to 1, not premultiplied.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    static Color rgb(double r, double g, double b, double a = 1) { return { r, g, b, a }; }
    // Components given from 0 to 255, as the screens write them.
    static Color rgb255(double r, double g, double b, double a = 1) { return { r / 255, g / 255, b / 255, a }; }
    static Color white(double level, double a = 1) { return { level, level, level, a }; }
    static Color clear() { return { 0, 0, 0, 0 }; }
    static Color black() { return { 0, 0, 0, 1 }; }
    static Color whiteColor() { return { 1, 1, 1, 1 }; }
    static Color gray() { return { 0.5, 0.5, 0.5, 1 }; }
    static Color lightGray() { return { 2.0 / 3, 2.0 / 3, 2.0 / 3, 1 }; }
    static Color darkGray() { return { 1.0 / 3, 1.0 / 3, 1.0 / 3, 1 }; }
    // Named ...Color where the plain name is a component.
    static Color redColor() { return { 1, 0, 0, 1 }; }
    static Color orange() { return { 1, 0.5, 0, 1 }; }
    static Color blueColor() { return { 0, 0, 1, 1 }; }
    // The platform's default tint for buttons and links.
    static Color tint() { return { 0, 122.0 / 255, 1, 1 }; }

    Color withAlpha(double a) const { return { red, green, blue, a }; }
    bool operator==(const Color&) const = default;
};

}
