#include "platform/render/HostWindow.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>

namespace render {

namespace {

    bool isSet(const char* variable)
    {
        const char* value = std::getenv(variable);
        return value && *value;
    }

    // Twice the points on a display of high density, as long as the window still fits on it.
    double chooseScale(ui::Size points)
    {
        if (auto setting = foundation::Settings::shared().get("window_scale")) {
            double scale = std::atof(setting->c_str());
            return scale >= 1 && scale <= 4 ? scale : 1;
        }
        float dpi = 0;
        SDL_Rect usable {};
        if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || dpi < 144)
            return 1;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h < points.height * 2)
            return 1;
        return 2;
    }

    // Wheel steps are lines; a line is this many points.
    constexpr double pointsPerWheelStep = 40;

}

HostWindow::HostWindow(std::shared_ptr<ui::Window> window, std::string title)
    : m_window(std::move(window))
    , m_title(std::move(title))
{
}

HostWindow::~HostWindow() { close(); }

bool HostWindow::isDisplayAvailable()
{
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool HostWindow::open()
{
    if (m_sdlWindow)
        return true;
    // A desktop app, not a game: leave the compositor on and show the input method's own candidate window.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        foundation::Log::error(std::string("HostWindow: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    auto points = m_window->bounds().size;
    double scale = chooseScale(points);
    m_sdlWindow = SDL_CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(std::lround(points.width * scale)), static_cast<int>(std::lround(points.height * scale)),
        SDL_WINDOW_ALLOW_HIGHDPI);
    if (m_sdlWindow) {
        m_renderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_ACCELERATED);
        if (!m_renderer)
            m_renderer = SDL_CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
        foundation::Log::error(std::string("HostWindow: cannot make a window: ") + SDL_GetError());
        close();
        return false;
    }

    // On a scaled desktop the drawable may have more pixels than the window has units; mouse positions
    // come in window units.
    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(m_sdlWindow, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(m_renderer, &pixelWidth, &pixelHeight);
    m_pointerScale = windowWidth / points.width;
    m_pixelScale = pixelWidth / points.width;
    m_texture
        = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixelWidth, pixelHeight);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    if (!m_texture || cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) {
        foundation::Log::error(std::string("HostWindow: cannot make the window's picture: ") + SDL_GetError());
        close();
        return false;
    }
    // SDL starts taking text at once; only a text input in focus should.
    SDL_StopTextInput();
    m_textInputView.reset();
    m_quit = false;
    m_window->setNeedsDisplayFlag(true);
    return true;
}

void HostWindow::close()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    bool started = m_sdlWindow != nullptr || m_renderer != nullptr;
    if (m_sdlWindow)
        SDL_DestroyWindow(m_sdlWindow);
    m_surface = nullptr;
    m_texture = nullptr;
    m_renderer = nullptr;
    m_sdlWindow = nullptr;
    if (started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void HostWindow::run()
{
    m_quit = false;
    while (runOnce()) { }
}

bool HostWindow::runOnce(std::chrono::milliseconds maxWait)
{
    if (m_sdlWindow) {
        SDL_Event event;
        while (!m_quit && SDL_PollEvent(&event))
            handleEvent(event);
    }
    if (m_quit)
        return false;
    foundation::RunLoop::main().runOnce(maxWait);
    if (m_sdlWindow) {
        updateTextInput();
        m_window->layoutIfNeeded();
        if (m_window->needsDisplay() || m_exposed)
            repaint();
    }
    return !m_quit;
}

void HostWindow::handleEvent(const SDL_Event& event)
{
    auto at = [&](int x, int y) { return ui::Point { x / m_pointerScale, y / m_pointerScale }; };
    switch (event.type) {
    case SDL_QUIT:
        m_quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            m_quit = true;
        else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN)
            m_exposed = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            pointerPressed(at(event.button.x, event.button.y), event.button.clicks);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.state & SDL_BUTTON_LMASK)
            pointerMoved(at(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            pointerReleased(at(event.button.x, event.button.y));
        break;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Wheel up shows what is above: the offset goes down.
        scrollWheel(at(x, y), flip * event.wheel.preciseX * pointsPerWheelStep,
            -flip * event.wheel.preciseY * pointsPerWheelStep);
        break;
    }
    case SDL_TEXTINPUT:
        typeText(event.text.text);
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_BACKSPACE)
            pressBackspace();
        else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)
            pressReturn();
        break;
    default:
        break;
    }
}

void HostWindow::pointerPressed(ui::Point location, int clicks)
{
    m_pointerDown = true;
    m_window->sendTouchBegan({ location, foundation::Clock::now(), std::max(1, clicks) });
}

void HostWindow::pointerMoved(ui::Point location)
{
    if (m_pointerDown)
        m_window->sendTouchMoved({ location, foundation::Clock::now(), 1 });
}

void HostWindow::pointerReleased(ui::Point location)
{
    if (!m_pointerDown)
        return;
    m_pointerDown = false;
    m_window->sendTouchEnded({ location, foundation::Clock::now(), 1 });
}

void HostWindow::typeText(const std::string& utf8)
{
    if (auto responder = m_window->firstResponder())
        responder->insertText(utf8);
}

void HostWindow::pressBackspace()
{
    if (auto responder = m_window->firstResponder())
        responder->deleteBackward();
}

void HostWindow::pressReturn()
{
    if (auto responder = m_window->firstResponder())
        responder->returnKey();
}

void HostWindow::scrollWheel(ui::Point location, double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return;
    auto scrollView = scrollViewAt(m_window, location, dx, dy);
    if (!scrollView)
        return;
    auto offset = scrollView->contentOffset();
    scrollView->setContentOffset(scrollView->clampedContentOffset({ offset.x + dx, offset.y + dy }));
}

// The point is in the view's superview's bounds coordinates; the front-most subviews are asked first.
std::shared_ptr<ui::ScrollView> HostWindow::scrollViewAt(
    const std::shared_ptr<ui::View>& view, ui::Point point, double dx, double dy) const
{
    if (view->isHidden() || view->alpha() <= 0.01 || !view->isUserInteractionEnabled())
        return nullptr;
    bool isRoot = view.get() == m_window.get();
    auto frame = view->frame();
    if (!isRoot && !frame.contains(point))
        return nullptr;
    auto bounds = view->bounds();
    ui::Point inside
        = isRoot ? point : ui::Point { point.x - frame.x() + bounds.x(), point.y - frame.y() + bounds.y() };
    auto& subviews = view->subviews();
    for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview) {
        if (auto found = scrollViewAt(*subview, inside, dx, dy))
            return found;
    }
    auto scrollView = std::dynamic_pointer_cast<ui::ScrollView>(view);
    if (scrollView && scrollView->isScrollEnabled()
        && ((dy != 0 && scrollView->canScrollVertically()) || (dx != 0 && scrollView->canScrollHorizontally())))
        return scrollView;
    return nullptr;
}

// Text input is on while a view that takes typing is first responder; the input method's candidates show
// beside it.
void HostWindow::updateTextInput()
{
    auto responder = m_window->firstResponder();
    if (!responder || !responder->canBecomeFirstResponder())
        responder = nullptr;
    if (responder == m_textInputView.lock() && (responder != nullptr) == static_cast<bool>(SDL_IsTextInputActive()))
        return;
    m_textInputView = responder;
    if (!responder) {
        SDL_StopTextInput();
        return;
    }
    auto rect = responder->convertRectToView(responder->bounds(), nullptr);
    SDL_Rect area { static_cast<int>(rect.x() * m_pointerScale), static_cast<int>(rect.y() * m_pointerScale),
        static_cast<int>(rect.width() * m_pointerScale), static_cast<int>(rect.height() * m_pointerScale) };
    SDL_SetTextInputRect(&area);
    SDL_StartTextInput();
}

void HostWindow::repaint()
{
    m_window->setNeedsDisplayFlag(false);
    m_exposed = false;
    cairo_t* cairo = cairo_create(m_surface);
    // The desktop shows no transparency: what no view covers is white.
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    {
        CairoContext context(cairo, m_pixelScale);
        Painter(context).paint(*m_window);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(m_surface);
    SDL_UpdateTexture(
        m_texture, nullptr, cairo_image_surface_get_data(m_surface), cairo_image_surface_get_stride(m_surface));
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
}

}
