#pragma once

#include "platform/ui/Geometry.h"

#include <chrono>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;
typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class ScrollView;
class View;
class Window;
}

namespace render {

// A desktop window that shows a ui::Window and feeds it the mouse and the keyboard: a press, drag and
// release of the left button are a touch, typed text (from an input method too) goes to the first
// responder, the wheel scrolls the scroll view under the pointer. The window is the ui::Window's size in
// points, twice that in pixels on a high-density display or with the setting "window_scale" = 2.
class HostWindow {
public:
    explicit HostWindow(std::shared_ptr<ui::Window> window, std::string title = "Brellisk");
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Whether a desktop session is there (DISPLAY or WAYLAND_DISPLAY) and SDL's video starts on it.
    static bool isDisplayAvailable();

    // Makes the desktop window; false (and logs) when SDL cannot.
    bool open();
    bool isOpen() const { return m_sdlWindow != nullptr; }
    // Pixels per point of the window's drawing.
    double scale() const { return m_pixelScale; }

    // Interleaves desktop events with the main run loop and repaints when the window is dirty, until the
    // desktop window is closed or quit() is called.
    void run();
    // One pass of run(); waits up to maxWait for run loop work. False once the window should close.
    bool runOnce(std::chrono::milliseconds maxWait = std::chrono::milliseconds(16));
    void quit() { m_quit = true; }

    // What the desktop events turn into, in the ui::Window's points; run() calls them, tests may too.
    void pointerPressed(ui::Point location, int clicks = 1);
    void pointerMoved(ui::Point location);
    void pointerReleased(ui::Point location);
    void typeText(const std::string& utf8);
    void pressBackspace();
    void pressReturn();
    // Scrolls the innermost scroll view under the location that can move; dx and dy in points, positive
    // moving the content's later part into view.
    void scrollWheel(ui::Point location, double dx, double dy);

private:
    void handleEvent(const SDL_Event& event);
    void updateTextInput();
    void repaint();
    void close();
    std::shared_ptr<ui::ScrollView> scrollViewAt(
        const std::shared_ptr<ui::View>& view, ui::Point point, double dx, double dy) const;

    std::shared_ptr<ui::Window> m_window;
    std::string m_title;
    SDL_Window* m_sdlWindow { nullptr };
    SDL_Renderer* m_renderer { nullptr };
    SDL_Texture* m_texture { nullptr };
    cairo_surface_t* m_surface { nullptr };
    double m_pixelScale { 1 };
    double m_pointerScale { 1 };
    bool m_pointerDown { false };
    // The view that text input was last started for.
    std::weak_ptr<ui::View> m_textInputView;
    bool m_exposed { false };
    bool m_quit { false };
};

}
