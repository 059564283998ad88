#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class DialogBox;
class ScrollView;
class View;
class ViewController;
class Window;
}

namespace render {

class CairoContext;

// A desktop window that shows a ui::Window and feeds it the mouse and the keyboard: a press, drag and release
// of the left button are a touch, typed text (from an input method too) goes to the first responder, Ctrl+V
// pastes there, the wheel scrolls the scroll view under the pointer, and Esc, Alt+Left and Backspace outside
// a text input go back. While an alert or action sheet is up, Return presses its default button and Esc its
// cancel one; Tab and Shift+Tab move between the text inputs of the screen in front. The window starts at the
// ui::Window's size in points, twice that in pixels on a high-density display or with the setting
// "window_scale" = 2; it may be resized, and the screen is then drawn at the window's own pixel scale,
// keeping its layout in points and its shape (with bars at the sides or top and bottom when the window's
// shape differs). While the phone's keyboard is up, where it would be is drawn and takes no touches.
//
// It paints only when a view changed or the desktop asks, and between events sleeps until the main run
// loop's next timer or posted work. SIGINT, SIGTERM and SIGHUP end run() while the window is open.
class HostWindow {
public:
    explicit HostWindow(std::shared_ptr<ui::Window> window, std::string title = "Brellisk");
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Whether a desktop session is there (DISPLAY or WAYLAND_DISPLAY) and SDL's video starts on it.
    static bool isDisplayAvailable();

    // Starts loading SDL and its display libraries on a thread of their own, so that a window opened soon
    // after does not wait for them: they load while the app builds its first screen.
    static void prepare();

    // Makes the desktop window; false when it cannot be shown, and error() says why.
    bool open();
    bool isOpen() const { return m_sdlWindow != nullptr; }
    const std::string& error() const { return m_error; }
    // Pixels per point of the screen's drawing now.
    double scale() const { return m_pixelScale; }
    // The screen's place in the window's picture, in pixels.
    ui::Rect screenArea() const;
    // What the window shows, as last painted (the whole window, in pixels: scale 1).
    ui::Image picture() const;
    // Called once, right after the first frame is on the desktop.
    void setFirstFrameShown(std::function<void()> shown) { m_firstFrameShown = std::move(shown); }
    // Times the window was painted since it opened; for tests and benchmarks.
    size_t paintCount() const { return m_paintCount; }
    // The desktop window, for tests that drive it as the desktop would.
    SDL_Window* sdlWindow() const { return m_sdlWindow; }

    // Interleaves desktop events with the main run loop and repaints when the window is dirty, until the
    // desktop window is closed, quit() is called or a signal asks the app to end.
    void run();
    // One pass of run(): desktop events, ready run loop work, a repaint when needed, then (when nothing
    // ran) a sleep of at most maxWait until the next event, timer or posted work. False once the window
    // should close.
    bool runOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds(16));
    void quit() { m_quit = true; }
    // The signal that ended run(), or 0.
    int endingSignal() const { return m_endingSignal; }

    // What the desktop events turn into, in the ui::Window's points; run() calls them, tests may too. A press
    // is stamped now unless a test says when the finger came down.
    void pointerPressed(ui::Point location, int clicks = 1, std::optional<foundation::Clock::TimePoint> at = {});
    void pointerMoved(ui::Point location);
    void pointerReleased(ui::Point location);
    void typeText(const std::string& utf8);
    // Types what the desktop's clipboard holds (when it holds no text, what the app last copied) into the
    // text input in focus, as one change.
    void paste();
    // Deletes backwards in the text input in focus; with none, goes back.
    void pressBackspace();
    // Presses the default button of the alert in front; without one, the return key of the text input in
    // focus.
    void pressReturn();
    // Presses the cancel button of the alert or action sheet in front; without one, goes back.
    void pressEscape();
    // Moves the focus to the next text input of the alert or screen in front (the previous one backwards),
    // in reading order: top to bottom, then left to right, round at the ends. False when there is none.
    bool pressTab(bool backwards = false);
    // A scrolling key (arrows, pages, ends, space) for the view at the pointer, or the first responder.
    void pressKey(ui::Key key, ui::Point pointer);
    // Scrolls the innermost scroll view under the location that can move; dx and dy in points, positive
    // moving the content's later part into view.
    void scrollWheel(ui::Point location, double dx, double dy);
    // The desktop's "back", for what is in front: closes the front-most overlay with a cancel action of its
    // own (a sheet, a popup) as its cancel does; else lets the front screen go its own way back; else pops the
    // top screen of the navigation stack on show, else dismisses the presented screen on top unless it must be
    // answered (isModalInPresentation). Nothing while an alert or action sheet waits for an answer, or at a
    // stack's root. True when it went back.
    bool goBack();

    // Where the phone's keyboard would be, in points; empty while it is down.
    ui::Rect keyboardArea() const;

private:
    void handleEvent(const SDL_Event& event);
    void handleKey(const SDL_Event& event);
    // The alert or action sheet in front, or null.
    std::shared_ptr<ui::DialogBox> frontDialog() const;
    // The overlay with a cancel action in front (ui::View::setCancelAction), or null.
    std::shared_ptr<ui::View> frontOverlay() const;
    void updateTextInput();
    bool fitToWindow();
    void repaint();
    void paintKeyboard(CairoContext& context) const;
    void close();
    void noteSignals();
    ui::Point pointAt(int x, int y) const;
    std::shared_ptr<ui::ScrollView> scrollViewAt(
        const std::shared_ptr<ui::View>& view, ui::Point point, double dx, double dy) const;

    std::shared_ptr<ui::Window> m_window;
    std::string m_title;
    std::string m_error;
    SDL_Window* m_sdlWindow { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    SDL_Texture* m_texture { nullptr };
    cairo_surface_t* m_surface { nullptr };
    bool m_videoStarted { false };
    // Pixels per point of the screen, where its top-left corner is in the window's pixels, and pixels per
    // unit of the desktop's mouse positions (more than one on a scaled desktop).
    double m_pixelScale { 1 };
    ui::Point m_origin;
    double m_pixelsPerUnit { 1 };
    bool m_pointerDown { false };
    // The view that text input was last started for.
    std::weak_ptr<ui::View> m_textInputView;
    bool m_exposed { false };
    bool m_quit { false };
    int m_endingSignal { 0 };
    size_t m_paintCount { 0 };
    std::function<void()> m_firstFrameShown;
    // An event pushed by another thread's post() to end the wait; one is enough until the next pass.
    uint32_t m_wakeEvent { 0 };
    std::atomic<bool> m_wakePending { false };
};

}
