#pragma once

#include "platform/ui/Geometry.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ui {
class View;
class Window;
}

namespace testsupport {

// How the harness searches a view tree.
struct FindOptions {
    // Where to search; null for the harness's root.
    const ui::View* root { nullptr };
    // Hidden views and views under hidden or transparent ancestors are left out unless asked for.
    bool includeHidden { false };
    // Texts match when they contain the text searched for, instead of equalling it.
    bool contains { false };
};

// Drives screens as a person would: finds views by what they show, taps them through the window's touch
// delivery (so hit testing, gesture recognisers and covering views all count), types into the first
// responder, scrolls by dragging, moves the clock and saves snapshots.
class UiHarness {
public:
    using Options = FindOptions;

    // Without a root the key window at the time of each call is searched.
    UiHarness() = default;
    explicit UiHarness(std::shared_ptr<ui::View> root);

    ui::View* root() const;
    ui::Window* window() const;

    // What a view shows as text: a label's text, a button's current title, a text field's text (else its
    // placeholder), a text view's text. Empty for other views.
    static std::string textOf(const ui::View& view);
    // Not hidden and not transparent, up to the window (or the top of its tree).
    static bool isVisible(const ui::View& view);

    // Searches go depth first in drawing order, so later matches are in front of earlier ones. A button's
    // own title label does not match a text search; the button does.
    std::vector<std::shared_ptr<ui::View>> findAllByText(const std::string& text, Options options = {}) const;
    std::shared_ptr<ui::View> findByText(const std::string& text, Options options = {}) const;
    std::vector<std::shared_ptr<ui::View>> findAllByClass(const std::string& className, Options options = {}) const;
    std::shared_ptr<ui::View> findByClass(const std::string& className, Options options = {}) const;
    std::shared_ptr<ui::View> findByTag(int tag, Options options = {}) const;
    template<class T>
    std::vector<std::shared_ptr<T>> findAll(Options options = {}) const
    {
        std::vector<std::shared_ptr<T>> found;
        // Every view is a ui::View (or one of its bases): nothing to ask of it then.
        auto isT = [](const ui::View& v) {
            if constexpr (std::is_base_of_v<T, ui::View>)
                return true;
            else
                return dynamic_cast<const T*>(&v) != nullptr;
        };
        for (auto& view : collect(isT, options))
            found.push_back(std::dynamic_pointer_cast<T>(view));
        return found;
    }
    // Every text shown under the root, in search order; for failure messages.
    std::vector<std::string> visibleTexts(Options options = {}) const;

    // A touch down and up at the centre of the view's visible part, in window coordinates. Fails the test
    // (and returns false) when the view is not in a window, not visible, or covered there by another view.
    bool tap(const std::shared_ptr<ui::View>& view);
    // A quick double tap (two taps 0.12 s apart by the fingers' own clock) at the centre of the view, or at a
    // point of it, with the main loop run between the taps. `between` runs there too: what the first tap set
    // going (a reply, a page coming) can be let happen before the second comes down, which then lands on
    // whatever is there, as a finger's would. The view must be touchable for the first tap.
    bool doubleTap(const std::shared_ptr<ui::View>& view, const std::function<void()>& between = {});
    bool doubleTapAt(const std::shared_ptr<ui::View>& view, ui::Point point, const std::function<void()>& between = {});
    // A touch down and up at a point of the view (its own coordinates), which must be on screen there.
    bool tapAt(const std::shared_ptr<ui::View>& view, ui::Point point);
    // Taps the front-most visible view showing the text.
    bool tapText(const std::string& text, Options options = {});
    // Drags the largest scroll view that shows, as a person's thumb would, until a view showing the text can be
    // tapped (true), or the list moves no further either way (false; the test is not failed).
    bool revealText(const std::string& text, Options options = {});
    // Drags a finger over the view from its centre by -dy points, as a person scrolls the content by dy.
    bool scroll(const std::shared_ptr<ui::View>& view, double dy, double dx = 0);
    // Taps the button with the title in the front-most visible alert or action sheet.
    bool pressAlertButton(const std::string& title);

    // Shakes the phone: the window delivers the motion to the front screen that takes it. Fails the test
    // when no screen took it.
    bool shake();

    // Keyboard: typing goes to the first responder a character at a time, as keys would send it. Fails the
    // test when nothing is first responder.
    bool type(const std::string& text);
    bool pressReturn();
    bool deleteBackward(int times = 1);

    // Fixes the clock (if it still follows the system clock) and moves it forward in small steps, running
    // the timers that come due at each, so that repeating timers fire at every interval.
    void advanceClock(double seconds);
    // Runs the main run loop until the condition holds or the real-time bound passes.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(5));

    // Writes a PNG of the window (2x) into $BRELLISK_SNAPSHOT_DIR, else the app home of the test. Returns
    // the file written, empty when it could not be.
    std::filesystem::path snapshot(const std::string& name) const;

private:
    std::vector<std::shared_ptr<ui::View>> collect(
        const std::function<bool(const ui::View&)>& matches, const Options& options) const;
    // Where a finger lands on the view, in window coordinates; fails the test and gives nothing when the
    // view cannot be touched there.
    std::optional<ui::Point> touchPoint(const ui::View& view, const char* action, bool report = true) const;
    static bool doubleTapInWindow(ui::Window& window, ui::Point at, const std::function<void()>& between);

    std::shared_ptr<ui::View> m_root;
};

}
