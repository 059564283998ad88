#pragma once

#include <memory>

namespace ui {

class View;

// The attributes keep the phone platform's numbering, which callers pass as numbers.
enum class LayoutAttribute {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    Baseline = 11,
};

// first.attribute = second.attribute × multiplier + constant. Without a second item the constant alone
// gives the value (widths and heights). Constraints are solved by the layout pass of the view that holds
// them: only equalities, applied in order, which is all the screens use.
struct LayoutConstraint {
    std::weak_ptr<View> firstItem;
    LayoutAttribute firstAttribute { LayoutAttribute::NotAnAttribute };
    std::weak_ptr<View> secondItem;
    LayoutAttribute secondAttribute { LayoutAttribute::NotAnAttribute };
    double multiplier { 1 };
    double constant { 0 };
};

}
