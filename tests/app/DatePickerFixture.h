/*
 * Drives a UVCustomDatePickerView in a test window: start fixes the clock, rebuilds the picker and
 * wires up a delegate that records every time string it is handed. The helpers read each wheel
 * through its inner scroll view. Subviews 1 to 5 are taken as the visible rows, and index 2 of
 * those as the selected middle row. turn imitates a finger with one touch-began, one touch-moved
 * per point of travel and, by default, a touch-ended followed by finishing all animations, so
 * checks see the settled wheel. start must run before any helper that dereferences picker.
 */
#pragma once

#include "app/KWBCycleScrollView.h"
#include "app/UVCustomDatePickerView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace datepickertest {

using foundation::Clock;
namespace DateFormat = foundation::DateFormat;

// Collects each string the picker hands to its delegate, in order. start clears it, so a test sees
// only what comes after the picker is built.
class RecordingTimeDelegate : public giveTimeDelegate {
public:
    void giveTimeString(const std::string& time) override { times.push_back(time); }
    std::vector<std::string> times;
};

enum class Wheel { Year, Month, Day, Hour, Minute };

// The picker as the visit-time page places it: at 0,0, 320 × 480, in a window.
class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Makes the picker with the clock fixed at a local time "yyyy-MM-dd HH:mm:ss".
    void start(const std::string& now)
    {
        // Parsing and asserting first means a malformed time ends start before the clock or picker
        // is touched, because ASSERT_TRUE returns from this void method.
        auto instant = DateFormat::parse(now, "yyyy-MM-dd HH:mm:ss");
        ASSERT_TRUE(instant) << now;
        Clock::setNow(*instant);
        // Detaches the previous picker so that repeated calls in one test leave a single picker in
        // the window for the touches to reach.
        if (picker)
            picker->removeFromSuperview();
        picker = UVCustomDatePickerView::make(ui::Rect(0, 0, 320, 480));
        picker->setWMdelegate(delegate);
        window->addSubview(picker);
        // Cleared after building and adding, so anything the picker emits while being set up is
        // not counted as a change.
        delegate->times.clear();
    }

    std::shared_ptr<KWBCycleScrollView> wheel(Wheel which) const
    {
        switch (which) {
        case Wheel::Year:
            return picker->yearScrollView();
        case Wheel::Month:
            return picker->monthScrollView();
        case Wheel::Day:
            return picker->dayScrollView();
        case Wheel::Hour:
            return picker->hourScrollView();
        case Wheel::Minute:
            return picker->minuteScrollView();
        }
        // Reached only for a value outside the enum; callers dereference the result without
        // checking.
        return nullptr;
    }

    static std::string textOf(const std::shared_ptr<ui::View>& row)
    {
        // A row that is not a label reads as "?", so it shows up as a mismatch in the compared
        // vector instead of crashing.
        auto label = std::dynamic_pointer_cast<ui::Label>(row);
        return label ? label->text() : "?";
    }

    // The five visible rows, top to bottom.
    std::vector<std::string> visibleRows(Wheel which) const
    {
        auto& rows = wheel(which)->scrollView()->subviews();
        std::vector<std::string> texts;
        // Index 0 is skipped. With seven subviews, as the start-up test asserts for the minute
        // wheel, indexes 1 to 5 are the rows on show; fewer subviews give a shorter vector.
        for (size_t i = 1; i <= 5 && i < rows.size(); ++i)
            texts.push_back(textOf(rows[i]));
        return texts;
    }

    // at(2) throws if fewer than three rows are visible, which fails the test instead of reading
    // past the end.
    std::string middle(Wheel which) const { return visibleRows(which).at(2); }

    std::vector<std::string> middles() const
    {
        std::vector<std::string> out;
        for (auto which : { Wheel::Year, Wheel::Month, Wheel::Day, Wheel::Hour, Wheel::Minute })
            out.push_back(middle(which));
        return out;
    }

    // A finger on the wheel moved by `up` points (up turns to later values), a point at a time, and lifted
    // unless asked not to. Answers where the finger is.
    ui::Point turn(Wheel which, double up, bool lift = true)
    {
        auto target = wheel(which);
        auto bounds = target->bounds();
        // The wheel's centre in window coordinates, so the touches hit-test to this wheel.
        ui::Point from = target->convertPointToView({ bounds.midX(), bounds.midY() }, nullptr);
        ui::Point at = from;
        window->sendTouchBegan({ from, Clock::now(), 1 });
        // One move per point, rounded up, ending exactly at from.y - up; positive up moves the
        // finger towards smaller y. For example, up = 40 gives 40 moves of 1 point each, and up =
        // -38 gives 38 moves downwards.
        int steps = static_cast<int>(std::ceil(std::abs(up)));
        for (int i = 1; i <= steps; ++i) {
            at = { from.x, from.y - up * i / steps };
            window->sendTouchMoved({ at, Clock::now(), 1 });
        }
        if (lift)
            release(at);
        return at;
    }

    void release(ui::Point at)
    {
        window->sendTouchEnded({ at, Clock::now(), 1 });
        // Letting animations finish allows the wheel to snap to a row and report its value before
        // the test inspects it.
        ui::View::finishAllAnimations();
    }

    testsupport::TestHome home;
    std::shared_ptr<ui::Window> window { ui::make<ui::Window>() };
    std::shared_ptr<UVCustomDatePickerView> picker;
    std::shared_ptr<RecordingTimeDelegate> delegate { std::make_shared<RecordingTimeDelegate>() };
};

}
