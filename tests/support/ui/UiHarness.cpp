/*
 * Drives a view tree the way a person would. Every lookup walks the tree through collect with a
 * match predicate. Every touch first passes touchPoint's checks, then reaches the window as begin
 * and end events stamped with the window's touchableFrom time. After each input the main run loop
 * is drained, so handlers and the work they schedule have run before the call returns. Problems
 * are reported with ADD_FAILURE, which marks the test failed without stopping it; the boolean
 * result lets callers ASSERT on it. The root is the view given at construction, or else the key
 * window at the time of each call.
 */
#include "tests/support/ui/UiHarness.h"

#include "platform/foundation/AppHome.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

    // Names a view for failure messages: its class name, followed by its text in quotes when
    // textOf gives any, for example Button "OK".
    std::string describe(const ui::View& view)
    {
        std::string text = UiHarness::textOf(view);
        return std::string(view.className()) + (text.empty() ? "" : " \"" + text + "\"");
    }

    bool related(const ui::View& a, const ui::View& b)
    {
        // True when the two are the same view or either one contains the other, so a hit test
        // landing inside the target still counts as reaching it.
        return &a == &b || a.isDescendantOf(&b) || b.isDescendantOf(&a);
    }

    // The UTF-8 sequences of the text, one character each.
    std::vector<std::string> characters(const std::string& text)
    {
        std::vector<std::string> result;
        // A UTF-8 lead byte is followed by continuation bytes of the form 10xxxxxx; the inner loop
        // extends the piece over them, so a three-byte CJK character comes out whole and typing
        // sends it as one key.
        for (size_t i = 0; i < text.size();) {
            size_t length = 1;
            while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
                ++length;
            result.push_back(text.substr(i, length));
            i += length;
        }
        return result;
    }

    std::string join(const std::vector<std::string>& texts)
    {
        std::string joined;
        for (auto& text : texts)
            joined += (joined.empty() ? "\"" : ", \"") + text + "\"";
        return joined.empty() ? "(none)" : joined;
    }

    bool isAlert(const ui::View& view)
    {
        std::string name = view.className();
        // Decided by class name alone: DialogBox, or any class whose name contains Alert or
        // ActionSheet.
        return name == "DialogBox" || name.find("Alert") != std::string::npos
            || name.find("ActionSheet") != std::string::npos;
    }

}

UiHarness::UiHarness(std::shared_ptr<ui::View> root)
    : m_root(std::move(root))
{
}

// Without a stored root the key window is looked up on every call, so a harness made before a
// window becomes key still finds it later.
ui::View* UiHarness::root() const { return m_root ? m_root.get() : ui::Window::keyWindow(); }

ui::Window* UiHarness::window() const
{
    auto* view = root();
    return view ? view->window() : nullptr;
}

std::string UiHarness::textOf(const ui::View& view)
{
    if (auto* label = dynamic_cast<const ui::Label*>(&view))
        return label->text();
    if (auto* button = dynamic_cast<const ui::Button*>(&view))
        return button->currentTitle();
    if (auto* field = dynamic_cast<const ui::TextField*>(&view))
        return field->text().empty() ? field->placeholder() : field->text();
    if (auto* textView = dynamic_cast<const ui::TextView*>(&view))
        return textView->text();
    return {};
}

bool UiHarness::isVisible(const ui::View& view)
{
    for (const ui::View* v = &view; v; v = v->superview().get()) {
        // Walks every superview up to the top. An alpha at or below 0.01 counts as transparent,
        // the same threshold collect uses when it prunes.
        if (v->isHidden() || v->alpha() <= 0.01)
            return false;
    }
    return true;
}

std::vector<std::shared_ptr<ui::View>> UiHarness::collect(
    const std::function<bool(const ui::View&)>& matches, const Options& options) const
{
    std::vector<std::shared_ptr<ui::View>> found;
    const ui::View* start = options.root ? options.root : root();
    // When the starting view cannot be seen, nothing under it can either, so the search ends with
    // no results.
    if (!start || (!options.includeHidden && !isVisible(*start)))
        return found;
    // Visits subviews in their stored order and pushes each one before its own subviews, which
    // gives the depth-first drawing order. A hidden or transparent child is skipped together with
    // its whole subtree. std::function is used so the lambda can call itself.
    std::function<void(const ui::View&)> visit = [&](const ui::View& view) {
        for (auto& subview : view.subviews()) {
            if (!options.includeHidden && (subview->isHidden() || subview->alpha() <= 0.01))
                continue;
            if (matches(*subview))
                found.push_back(subview);
            visit(*subview);
        }
    };
    if (matches(*start)) {
        // The start is only a raw pointer. A shared_ptr to it comes from weak_from_this, so a
        // matching start that no shared_ptr owns is left out. The const_cast gives a pointer to a
        // non-const view.
        if (auto self = const_cast<ui::View*>(start)->weak_from_this().lock())
            found.push_back(self);
    }
    visit(*start);
    return found;
}

std::vector<std::shared_ptr<ui::View>> UiHarness::findAllByText(const std::string& text, Options options) const
{
    return collect(
        [&](const ui::View& view) {
            std::string shown = textOf(view);
            // In contains mode an empty search text never matches. In exact mode an empty text is
            // refused on the next line, so text searches never return views that show nothing.
            bool match = options.contains ? !text.empty() && shown.find(text) != std::string::npos : shown == text;
            if (!match || text.empty())
                return false;
            // A button's title label repeats the button's title.
            auto* button = dynamic_cast<const ui::Button*>(view.superview().get());
            // Drops a label whose parent button shows the same title, so searching for a button's
            // title finds the button once, not the button and its label.
            return !(button && dynamic_cast<const ui::Label*>(&view) && button->currentTitle() == shown);
        },
        options);
}

std::shared_ptr<ui::View> UiHarness::findByText(const std::string& text, Options options) const
{
    auto all = findAllByText(text, options);
    // Returns the first match in drawing order, which is the one furthest back; tapText and
    // pressAlertButton take the last one instead.
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<ui::View>> UiHarness::findAllByClass(const std::string& className, Options options) const
{
    return collect([&](const ui::View& view) { return className == view.className(); }, options);
}

std::shared_ptr<ui::View> UiHarness::findByClass(const std::string& className, Options options) const
{
    auto all = findAllByClass(className, options);
    return all.empty() ? nullptr : all.front();
}

std::shared_ptr<ui::View> UiHarness::findByTag(int tag, Options options) const
{
    auto all = collect([&](const ui::View& view) { return view.tag() == tag; }, options);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::string> UiHarness::visibleTexts(Options options) const
{
    std::vector<std::string> texts;
    for (auto& view : collect([](const ui::View& view) { return !textOf(view).empty(); }, options))
        texts.push_back(textOf(*view));
    return texts;
}

std::optional<ui::Point> UiHarness::touchPoint(const ui::View& view, const char* action, bool report) const
{
    ui::Window* window = view.window();
    if (!window) {
        if (report)
            ADD_FAILURE() << "cannot " << action << " " << describe(view) << ": it is in no window";
        return std::nullopt;
    }
    if (!isVisible(view)) {
        if (report)
            ADD_FAILURE() << "cannot " << action << " " << describe(view) << ": it is hidden";
        return std::nullopt;
    }
    // The part of the view that its clipping ancestors and the window leave showing.
    ui::Rect visible = view.convertRectToView(view.bounds(), nullptr);
    // Each clipping ancestor narrows the rectangle in window coordinates. Ancestors that do not
    // clip leave it alone, since their subviews may show outside them.
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor->clipsToBounds())
            visible = visible.intersection(ancestor->convertRectToView(ancestor->bounds(), nullptr));
    }
    // For example, a row 100 points tall whose top 30 points lie above y = 0 keeps its lower 70
    // points, and it is touched at their middle.
    visible = visible.intersection(window->bounds());
    if (visible.isEmpty()) {
        if (report)
            ADD_FAILURE() << "cannot " << action << " " << describe(view) << ": it is off screen";
        return std::nullopt;
    }
    ui::Point point { visible.midX(), visible.midY() };
    // The window's own hit test at the centre decides what the finger reaches. The result must be
    // the view, a view inside it, or an ancestor of it; anything else lies in front of it.
    auto hit = window->hitTest(point);
    if (!hit) {
        if (report)
            ADD_FAILURE() << "cannot " << action << " " << describe(view) << ": nothing there takes touches";
        return std::nullopt;
    }
    if (!related(*hit, view)) {
        if (report)
            ADD_FAILURE() << "cannot " << action << " " << describe(view) << ": " << describe(*hit) << " covers it";
        return std::nullopt;
    }
    return point;
}

bool UiHarness::tap(const std::shared_ptr<ui::View>& view)
{
    if (!view) {
        ADD_FAILURE() << "cannot tap a null view";
        return false;
    }
    auto point = touchPoint(*view, "tap");
    if (!point)
        return false;
    ui::Window* window = view->window();
    // A person taps what is on screen once it stands still: after the transition under way.
    auto now = window->touchableFrom();
    // Down and up share one timestamp. The third field is 1 here, and 2 for the second touch in
    // doubleTapInWindow.
    window->sendTouchBegan({ *point, now, 1 });
    window->sendTouchEnded({ *point, now, 1 });
    foundation::RunLoop::main().drain();
    return true;
}

bool UiHarness::doubleTap(const std::shared_ptr<ui::View>& view, const std::function<void()>& between)
{
    if (!view) {
        ADD_FAILURE() << "cannot double-tap a null view";
        return false;
    }
    auto point = touchPoint(*view, "double-tap");
    // The window is read only after touchPoint has succeeded, and touchPoint has already checked
    // that the view is in a window.
    return point && doubleTapInWindow(*view->window(), *point, between);
}

bool UiHarness::doubleTapAt(
    const std::shared_ptr<ui::View>& view, ui::Point point, const std::function<void()>& between)
{
    ui::Window* window = view ? view->window() : nullptr;
    if (!window) {
        ADD_FAILURE() << "cannot double-tap a view outside a window";
        return false;
    }
    // The point is converted from the view's coordinates to the window's. Unlike tap, no hit test
    // checks what lies there, so the touch goes to whatever the window finds at that point.
    auto at = view->convertPointToView(point, nullptr);
    if (!window->bounds().contains(at)) {
        ADD_FAILURE() << "the point is off the window";
        return false;
    }
    return doubleTapInWindow(*window, at, between);
}

bool UiHarness::doubleTapInWindow(ui::Window& window, ui::Point at, const std::function<void()>& between)
{
    constexpr std::chrono::milliseconds apart { 120 };
    auto first = window.touchableFrom();
    // The second touch is 120 ms later by timestamp only; the clock is not moved. The first tap's
    // work is drained, and then between runs, before the second touch comes down.
    auto second = first + std::chrono::duration_cast<foundation::Clock::Duration>(apart);
    window.sendTouchBegan({ at, first, 1 });
    window.sendTouchEnded({ at, first, 1 });
    foundation::RunLoop::main().drain();
    if (between)
        between();
    window.sendTouchBegan({ at, second, 2 });
    window.sendTouchEnded({ at, second, 2 });
    foundation::RunLoop::main().drain();
    return true;
}

bool UiHarness::tapAt(const std::shared_ptr<ui::View>& view, ui::Point point)
{
    ui::Window* window = view ? view->window() : nullptr;
    if (!window) {
        ADD_FAILURE() << "cannot tap a view outside a window";
        return false;
    }
    auto at = view->convertPointToView(point, nullptr);
    if (!window->bounds().contains(at)) {
        ADD_FAILURE() << "the point is off the window";
        return false;
    }
    // Uses the same single-timestamp down-and-up as tap, but without tap's visibility and covering
    // checks.
    auto now = window->touchableFrom();
    window->sendTouchBegan({ at, now, 1 });
    window->sendTouchEnded({ at, now, 1 });
    foundation::RunLoop::main().drain();
    return true;
}

bool UiHarness::tapText(const std::string& text, Options options)
{
    auto all = findAllByText(text, options);
    if (all.empty()) {
        ADD_FAILURE() << "no visible view shows \"" << text << "\"; shown are " << join(visibleTexts(options));
        return false;
    }
    // The last match is the front-most one. When nothing matches, the failure lists every shown
    // text, which shows what the screen offered instead.
    return tap(all.back());
}

bool UiHarness::revealText(const std::string& text, Options options)
{
    auto tappable = [&] {
        auto all = findAllByText(text, options);
        // report is false here, so these probes never fail the test; only the final result tells
        // the caller.
        return !all.empty() && touchPoint(*all.back(), "reveal", false);
    };
    if (tappable())
        return true;
    // The largest scroll view that shows, as the one a person's thumb would drag.
    std::shared_ptr<ui::ScrollView> list;
    for (auto& each : findAll<ui::ScrollView>(options)) {
        // Only scroll views that can themselves be touched are candidates. Because the comparison
        // is strict, the earlier of two equal areas is kept.
        if (touchPoint(*each, "scroll", false)
            && (!list
                || each->bounds().width() * each->bounds().height() > list->bounds().width() * list->bounds().height()))
            list = each;
    }
    if (!list)
        return false;
    // Down the content first, then back up, a drag at a time, until the text shows or the list moves no more.
    for (double direction : { 1.0, -1.0 }) {
        // Each pass allows at most 40 drags of 120 points, up to 4800 points in each direction. A
        // drag that leaves the offset unchanged means that end has been reached, so the search
        // turns back.
        for (int drag = 0; drag < 40; ++drag) {
            auto before = list->contentOffset();
            scroll(list, direction * 120);
            // scroll drains only when it actually delivered the drag. This drain and
            // layoutIfNeeded make sure rows the drag brought in exist before the check.
            foundation::RunLoop::main().drain();
            list->layoutIfNeeded();
            if (tappable())
                return true;
            if (list->contentOffset() == before)
                break;
        }
    }
    return false;
}

bool UiHarness::scroll(const std::shared_ptr<ui::View>& view, double dy, double dx)
{
    if (!view) {
        ADD_FAILURE() << "cannot scroll a null view";
        return false;
    }
    auto start = touchPoint(*view, "scroll");
    if (!start)
        return false;
    ui::Window* window = view->window();
    // Small steps, so that a scroll view sees the finger move past its slop before the content follows.
    constexpr double step = 5;
    // For example, dy = 120 and dx = 0 give ceil(120 / 5) = 24 moves of 5 points each. A
    // zero-length drag still sends 2 moves, both at the start point.
    int steps = std::max(2, static_cast<int>(std::ceil(std::hypot(dx, dy) / step)));
    auto at = window->touchableFrom();
    window->sendTouchBegan({ *start, at, 1 });
    ui::Point point = *start;
    for (int i = 1; i <= steps; ++i) {
        // The finger moves opposite to the content: its y goes to start.y - dy, so a positive dy
        // drags upward.
        point = { start->x - dx * i / steps, start->y - dy * i / steps };
        // Timestamps never go earlier than the touch-down time, even while the clock still reads
        // before touchableFrom.
        window->sendTouchMoved({ point, std::max(at, foundation::Clock::now()), 1 });
    }
    window->sendTouchEnded({ point, std::max(at, foundation::Clock::now()), 1 });
    foundation::RunLoop::main().drain();
    return true;
}

bool UiHarness::pressAlertButton(const std::string& title)
{
    // Searches from the harness root with default options, so only visible alerts count; the last
    // one found is the front-most.
    auto alerts = collect([](const ui::View& view) { return isAlert(view); }, {});
    if (alerts.empty()) {
        ADD_FAILURE() << "no alert or action sheet shows to press \"" << title << "\"";
        return false;
    }
    auto& alert = alerts.back();
    auto buttons = findAllByText(title, { .root = alert.get() });
    if (buttons.empty()) {
        ADD_FAILURE() << "the " << alert->className() << " has no button \"" << title << "\"; it shows "
                      << join(visibleTexts({ .root = alert.get() }));
        return false;
    }
    // A long sheet's later buttons lie below its list's edge: bring the button into view first, as a person
    // would scroll to it.
    auto& button = buttons.back();
    // Only the nearest scroll view between the button and the alert is scrolled, and without
    // animation, so the button is already in place when tap checks it.
    for (auto* ancestor = button->superview().get(); ancestor && ancestor != alert.get();
         ancestor = ancestor->superview().get()) {
        if (auto* list = dynamic_cast<ui::ScrollView*>(ancestor)) {
            list->scrollRectToVisible(button->convertRectToView(button->bounds(), list), false);
            break;
        }
    }
    return tap(button);
}

bool UiHarness::type(const std::string& text)
{
    for (auto& character : characters(text)) {
        // The window and the first responder are looked up again for every character, so a change
        // of focus partway through is followed; if focus disappears, the remaining characters
        // fail.
        auto* window = this->window();
        auto responder = window ? window->firstResponder() : nullptr;
        if (!responder) {
            ADD_FAILURE() << "nothing takes typing for \"" << character << "\" of \"" << text << "\"";
            return false;
        }
        responder->insertText(character);
        foundation::RunLoop::main().drain();
    }
    return true;
}

bool UiHarness::shake()
{
    auto* window = this->window();
    if (!window || !window->sendMotion(ui::EventSubtype::MotionShake)) {
        ADD_FAILURE() << "no screen takes the shake";
        return false;
    }
    foundation::RunLoop::main().drain();
    return true;
}

bool UiHarness::pressReturn()
{
    auto* window = this->window();
    auto responder = window ? window->firstResponder() : nullptr;
    if (!responder) {
        ADD_FAILURE() << "nothing takes the return key";
        return false;
    }
    responder->returnKey();
    foundation::RunLoop::main().drain();
    return true;
}

bool UiHarness::deleteBackward(int times)
{
    // A count of zero or less sends nothing and returns true.
    for (int i = 0; i < times; ++i) {
        auto* window = this->window();
        auto responder = window ? window->firstResponder() : nullptr;
        if (!responder) {
            ADD_FAILURE() << "nothing takes the delete key";
            return false;
        }
        responder->deleteBackward();
        foundation::RunLoop::main().drain();
    }
    return true;
}

void UiHarness::advanceClock(double seconds)
{
    using foundation::Clock;
    auto& loop = foundation::RunLoop::main();
    // Setting the time to the current real time fixes the clock there, so the advances below are
    // the only thing that moves it.
    if (!Clock::isManual())
        Clock::setNow(Clock::now());
    // Work that is already due runs before any time passes.
    loop.drain();
    constexpr auto step = std::chrono::milliseconds(10);
    // With a timer pending, time advances in 10 ms steps, so 0.3 s becomes 30 steps with a drain
    // after each. A timer repeating every 100 ms therefore runs at each interval instead of once
    // at the end. The pending count is checked again at each step, so a timer added by a drain
    // switches back to small steps. Zero or negative seconds only drain.
    auto remaining = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
    while (remaining > Clock::Duration::zero()) {
        // With no timer waiting nothing can come due on the way.
        auto by = loop.pendingTimerCount() == 0
            ? remaining
            : std::min<Clock::Duration>(remaining, std::chrono::duration_cast<Clock::Duration>(step));
        Clock::advance(by);
        remaining -= by;
        loop.drain();
    }
}

bool UiHarness::runUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    return foundation::RunLoop::main().runUntil(condition, bound);
}

std::filesystem::path UiHarness::snapshot(const std::string& name) const
{
    auto* window = this->window();
    if (!window) {
        ADD_FAILURE() << "no window to snapshot as " << name;
        return {};
    }
    std::filesystem::path path = name;
    if (path.is_relative()) {
        const char* folder = std::getenv("BRELLISK_SNAPSHOT_DIR");
        // Only a relative name goes into the folder; an absolute path is used as given. An unset
        // or empty variable falls back to the test's app home.
        path = (folder && *folder ? std::filesystem::path(folder) : foundation::AppHome::root()) / path;
    }
    // action-sheet-long becomes action-sheet-long.png; a name that already has any extension keeps
    // it.
    if (!path.has_extension())
        path += ".png";
    std::error_code ignored;
    // A failure to create the folder is ignored here; it shows up as writePNG failing below.
    std::filesystem::create_directories(path.parent_path(), ignored);
    // A frame draws the artwork decoded by then; the snapshot shows it all.
    ui::Image::waitForDecoding();
    if (!render::writePNG(*window, path)) {
        ADD_FAILURE() << "cannot write the snapshot " << path;
        return {};
    }
    return path;
}

}
