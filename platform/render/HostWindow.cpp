#include "platform/render/HostWindow.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/render/CairoContext.h"
#include "platform/render/Painter.h"
#include "platform/render/SdlLibrary.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PangoTextMeasurer.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace render {

namespace {

    // SDL as loaded by loadSdl(), which every road to SDL's video takes first.
    const SdlLibrary* s_sdl { nullptr };

    const SdlLibrary& sdl() { return *s_sdl; }

    bool loadSdl(std::string& error)
    {
        s_sdl = SdlLibrary::load(error);
        return s_sdl != nullptr;
    }

    bool isSet(const char* variable)
    {
        const char* value = std::getenv(variable);
        return value && *value;
    }

    // Starts SDL's video on the desktop session. Left to itself, SDL falls back to a driver that shows
    // nothing when the display named cannot be reached, and the app would run on unseen; so only X11 and
    // Wayland are tried, unless SDL_VIDEODRIVER names a driver.
    bool startVideo(std::string& error)
    {
        if (!loadSdl(error))
            return false;
        // The host ends the app on signals itself; SDL's own handlers are dropped when its video stops.
        sdl().SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (isSet("SDL_VIDEODRIVER")) {
            if (sdl().InitSubSystem(SDL_INIT_VIDEO) == 0)
                return true;
            error = std::string("cannot start SDL video: ") + sdl().GetError();
            return false;
        }
        std::vector<std::pair<const char*, const char*>> drivers;
        if (isSet("DISPLAY"))
            drivers.push_back({ "x11", "DISPLAY" });
        if (isSet("WAYLAND_DISPLAY"))
            drivers.push_back({ "wayland", "WAYLAND_DISPLAY" });
        if (drivers.empty()) {
            error = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
            return false;
        }
        error.clear();
        for (auto [driver, variable] : drivers) {
            sdl().SetHint(SDL_HINT_VIDEODRIVER, driver);
            bool started = sdl().InitSubSystem(SDL_INIT_VIDEO) == 0;
            sdl().ResetHint(SDL_HINT_VIDEODRIVER);
            if (started)
                return true;
            if (!error.empty())
                error += "; ";
            error += std::string("cannot reach the display \"") + std::getenv(variable) + "\" (" + variable
                + "): " + sdl().GetError();
        }
        return false;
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
        if (sdl().GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || dpi < 144)
            return 1;
        if (sdl().GetDisplayUsableBounds(0, &usable) == 0 && usable.h < points.height * 2)
            return 1;
        return 2;
    }

    // Wheel steps are lines; a line is this many points.
    constexpr double pointsPerWheelStep = 40;

    // How long run() sleeps at most with nothing due: the longest a signal waits to be noticed.
    constexpr std::chrono::milliseconds idleWaitCap(250);

    // Around the screen when the window's shape differs from it.
    const ui::Color letterboxColor = ui::Color::rgb255(32, 33, 36);
    const ui::Color keyboardColor = ui::Color::rgb255(209, 212, 217);
    const ui::Color keyColor = ui::Color::whiteColor();
    const ui::Color functionKeyColor = ui::Color::rgb255(172, 177, 185);

    // Signals that end the app while the window is open. The handler only notes the signal; run()
    // sees it at its next pass, which comes at least every idleWaitCap.
    constexpr std::array<int, 3> endingSignals { SIGINT, SIGTERM, SIGHUP };
    volatile std::sig_atomic_t s_signal { 0 };
    std::array<struct sigaction, endingSignals.size()> s_previousActions {};
    int s_windowsOpen { 0 };

    extern "C" void noteEndingSignal(int signal) { s_signal = signal; }

    void catchEndingSignals()
    {
        if (s_windowsOpen++ > 0)
            return;
        s_signal = 0;
        struct sigaction action { };
        action.sa_handler = noteEndingSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < endingSignals.size(); ++i)
            sigaction(endingSignals[i], &action, &s_previousActions[i]);
    }

    void releaseEndingSignals()
    {
        if (s_windowsOpen == 0 || --s_windowsOpen > 0)
            return;
        for (size_t i = 0; i < endingSignals.size(); ++i)
            sigaction(endingSignals[i], &s_previousActions[i], nullptr);
    }

    bool isShown(const ui::View& view) { return !view.isHidden() && view.alpha() > 0.01; }

    // The front-most dialog box on show in the view: the later subviews are in front.
    std::shared_ptr<ui::DialogBox> dialogIn(const std::shared_ptr<ui::View>& view)
    {
        if (!isShown(*view))
            return nullptr;
        if (auto box = std::dynamic_pointer_cast<ui::DialogBox>(view))
            return box;
        auto& subviews = view->subviews();
        for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview) {
            if (auto box = dialogIn(*subview))
                return box;
        }
        return nullptr;
    }

    // The front-most overlay on show in the view with a cancel action of its own: an overlay inside another
    // stands in front of it.
    std::shared_ptr<ui::View> overlayIn(const std::shared_ptr<ui::View>& view)
    {
        if (!isShown(*view))
            return nullptr;
        auto& subviews = view->subviews();
        for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview) {
            if (auto overlay = overlayIn(*subview))
                return overlay;
        }
        return view->hasCancelAction() ? view : nullptr;
    }

    // The text inputs on show in the view that can take the focus, with their places in the window.
    void collectTextInputs(const std::shared_ptr<ui::View>& view, const ui::Rect& screen,
        std::vector<std::pair<ui::Rect, std::shared_ptr<ui::View>>>& inputs)
    {
        if (!isShown(*view) || !view->isUserInteractionEnabled())
            return;
        if (view->canBecomeFirstResponder()) {
            auto place = view->convertRectToView(view->bounds(), nullptr);
            if (place.intersects(screen))
                inputs.emplace_back(place, view);
            return;
        }
        for (auto& subview : view->subviews())
            collectTextInputs(subview, screen, inputs);
    }

    // The navigation stacks on show in the screen, outermost first: through tab bar controllers' selected
    // tabs and navigation controllers' top screens.
    std::vector<ui::NavigationController*> visibleStacks(ui::ViewController* controller)
    {
        std::vector<ui::NavigationController*> stacks;
        while (controller) {
            if (auto* navigation = dynamic_cast<ui::NavigationController*>(controller)) {
                stacks.push_back(navigation);
                controller = navigation->topViewController().get();
            } else if (auto* tabs = dynamic_cast<ui::TabBarController*>(controller)) {
                controller = tabs->selectedViewController().get();
            } else {
                break;
            }
        }
        return stacks;
    }

}

HostWindow::HostWindow(std::shared_ptr<ui::Window> window, std::string title)
    : m_window(std::move(window))
    , m_title(std::move(title))
{
}

HostWindow::~HostWindow() { close(); }

void HostWindow::prepare() { SdlLibrary::startLoading(); }

bool HostWindow::isDisplayAvailable()
{
    std::string error;
    if (!startVideo(error))
        return false;
    sdl().QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

bool HostWindow::open()
{
    if (m_sdlWindow)
        return true;
    if (!loadSdl(m_error))
        return false;
    // What the painter keeps for the next frame and the last frame did not use goes when a page is left.
    static const bool lettingGo = [] {
        foundation::Memory::onGivingBack([] { Painter::letGoOfWhatTheLastFrameDidNotUse(); });
        return true;
    }();
    (void)lettingGo;
    // A desktop app, not a game: leave the compositor on and show the input method's own candidate window.
    sdl().SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    sdl().SetHint(SDL_HINT_IME_SHOW_UI, "1");
    if (!startVideo(m_error))
        return false;
    m_videoStarted = true;
    auto points = m_window->bounds().size;
    double scale = chooseScale(points);
    m_sdlWindow = sdl().CreateWindow(m_title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        static_cast<int>(std::lround(points.width * scale)), static_cast<int>(std::lround(points.height * scale)),
        SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (m_sdlWindow) {
        sdl().SetWindowMinimumSize(m_sdlWindow, static_cast<int>(std::lround(points.width / 2)),
            static_cast<int>(std::lround(points.height / 2)));
        // The picture is drawn by cairo in memory; the software renderer only copies it to the window, and
        // with framebuffer acceleration off SDL loads no GL driver (and its threads) for that either.
        sdl().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_renderer = sdl().CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_SOFTWARE);
        if (!m_renderer)
            m_renderer = sdl().CreateRenderer(m_sdlWindow, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!m_renderer) {
        m_error = std::string("cannot make a window: ") + sdl().GetError();
        close();
        return false;
    }
    if (!fitToWindow()) {
        m_error = std::string("cannot make the window's picture: ") + sdl().GetError();
        close();
        return false;
    }
    m_wakeEvent = sdl().RegisterEvents(1);
    if (m_wakeEvent != static_cast<uint32_t>(-1)) {
        foundation::RunLoop::main().setWakeHandler([this] {
            if (m_wakePending.exchange(true))
                return;
            SDL_Event wake {};
            wake.type = m_wakeEvent;
            sdl().PushEvent(&wake);
        });
    }
    catchEndingSignals();
    // SDL starts taking text at once; only a text input in focus should.
    sdl().StopTextInput();
    m_textInputView.reset();
    m_quit = false;
    m_endingSignal = 0;
    m_paintCount = 0;
    m_error.clear();
    m_window->setNeedsDisplayFlag(true);
    foundation::Log::info("HostWindow: showing the window on " + std::string(sdl().GetCurrentVideoDriver()) + " at "
        + std::to_string(m_pixelScale) + " pixels to the point");
    return true;
}

void HostWindow::close()
{
    if (m_sdlWindow) {
        foundation::RunLoop::main().setWakeHandler(nullptr);
        releaseEndingSignals();
    }
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_texture)
        sdl().DestroyTexture(m_texture);
    if (m_renderer)
        sdl().DestroyRenderer(m_renderer);
    if (m_sdlWindow)
        sdl().DestroyWindow(m_sdlWindow);
    m_surface = nullptr;
    m_texture = nullptr;
    m_renderer = nullptr;
    m_sdlWindow = nullptr;
    if (m_videoStarted)
        sdl().QuitSubSystem(SDL_INIT_VIDEO);
    m_videoStarted = false;
}

// Sizes the picture to the window's pixels and places the screen in it at the largest scale that fits.
bool HostWindow::fitToWindow()
{
    int windowWidth = 0, windowHeight = 0, pixelWidth = 0, pixelHeight = 0;
    sdl().GetWindowSize(m_sdlWindow, &windowWidth, &windowHeight);
    if (sdl().GetRendererOutputSize(m_renderer, &pixelWidth, &pixelHeight) != 0 || pixelWidth <= 0 || pixelHeight <= 0)
        return false;
    auto points = m_window->bounds().size;
    m_pixelScale = std::min(pixelWidth / points.width, pixelHeight / points.height);
    // Text measured at the scale it is painted at shares its fonts with the painting.
    ui::PangoTextMeasurer::setPaintingScale(m_pixelScale);
    ui::Window::setScreenScale(m_pixelScale);
    m_origin = { std::floor((pixelWidth - points.width * m_pixelScale) / 2),
        std::floor((pixelHeight - points.height * m_pixelScale) / 2) };
    m_pixelsPerUnit = windowWidth > 0 ? static_cast<double>(pixelWidth) / windowWidth : 1;

    if (m_surface && cairo_image_surface_get_width(m_surface) == pixelWidth
        && cairo_image_surface_get_height(m_surface) == pixelHeight)
        return true;
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_texture)
        sdl().DestroyTexture(m_texture);
    m_texture = sdl().CreateTexture(
        m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixelWidth, pixelHeight);
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    m_exposed = true;
    return m_texture && cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
}

ui::Rect HostWindow::screenArea() const
{
    auto points = m_window->bounds().size;
    return { m_origin.x, m_origin.y, points.width * m_pixelScale, points.height * m_pixelScale };
}

ui::Image HostWindow::picture() const
{
    if (!m_surface)
        return {};
    int width = cairo_image_surface_get_width(m_surface);
    int height = cairo_image_surface_get_height(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    const unsigned char* data = cairo_image_surface_get_data(m_surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
        std::memcpy(pixels.data() + static_cast<size_t>(row) * width, data + static_cast<size_t>(row) * stride,
            static_cast<size_t>(width) * 4);
    return ui::Image::fromPixels(width, height, std::move(pixels), 1);
}

void HostWindow::run()
{
    m_quit = false;
    while (runOnce(idleWaitCap)) { }
}

void HostWindow::noteSignals()
{
    if (s_signal == 0 || !m_sdlWindow)
        return;
    m_endingSignal = s_signal;
    s_signal = 0;
    foundation::Log::info(std::string("HostWindow: ending on signal ") + strsignal(m_endingSignal));
    m_quit = true;
}

bool HostWindow::runOnce(std::chrono::milliseconds maxWait)
{
    auto& loop = foundation::RunLoop::main();
    if (!m_sdlWindow) {
        if (!m_quit)
            loop.runOnce(maxWait);
        return !m_quit;
    }

    SDL_Event event;
    while (!m_quit && sdl().PollEvent(&event))
        handleEvent(event);
    noteSignals();
    if (m_quit)
        return false;
    // Work posted from now on wakes the wait below again.
    m_wakePending = false;
    bool ran = loop.runOnce(std::chrono::milliseconds(0));
    updateTextInput();
    m_window->layoutIfNeeded();
    if (m_window->needsDisplay() || m_exposed)
        repaint();
    if (ran)
        return !m_quit;

    // Nothing ran: sleep until a desktop event, the next timer or work posted from another thread.
    auto wait = loop.timeUntilReady(maxWait);
    if (wait > std::chrono::milliseconds(0) && sdl().WaitEventTimeout(&event, static_cast<int>(wait.count())))
        handleEvent(event);
    noteSignals();
    return !m_quit;
}

ui::Point HostWindow::pointAt(int x, int y) const
{
    return { (x * m_pixelsPerUnit - m_origin.x) / m_pixelScale, (y * m_pixelsPerUnit - m_origin.y) / m_pixelScale };
}

void HostWindow::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        m_quit = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            m_quit = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            m_exposed = true;
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT)
            pointerPressed(pointAt(event.button.x, event.button.y), event.button.clicks);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.state & SDL_BUTTON_LMASK)
            pointerMoved(pointAt(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            pointerReleased(pointAt(event.button.x, event.button.y));
        break;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        sdl().GetMouseState(&x, &y);
        double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        // Wheel up shows what is above: the offset goes down.
        scrollWheel(pointAt(x, y), flip * event.wheel.preciseX * pointsPerWheelStep,
            -flip * event.wheel.preciseY * pointsPerWheelStep);
        break;
    }
    case SDL_TEXTINPUT:
        typeText(event.text.text);
        break;
    case SDL_KEYDOWN:
        handleKey(event);
        break;
    default:
        break;
    }
}

namespace {

    std::optional<ui::Key> scrollKeyFor(SDL_Keycode key)
    {
        switch (key) {
        case SDLK_UP:
            return ui::Key::Up;
        case SDLK_DOWN:
            return ui::Key::Down;
        case SDLK_LEFT:
            return ui::Key::Left;
        case SDLK_RIGHT:
            return ui::Key::Right;
        case SDLK_PAGEUP:
            return ui::Key::PageUp;
        case SDLK_PAGEDOWN:
            return ui::Key::PageDown;
        case SDLK_HOME:
            return ui::Key::Home;
        case SDLK_END:
            return ui::Key::End;
        case SDLK_SPACE:
            return ui::Key::Space;
        default:
            return std::nullopt;
        }
    }

}

void HostWindow::handleKey(const SDL_Event& event)
{
    auto key = event.key.keysym.sym;
    bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    // Held down, the keys that go back would go back screen after screen.
    bool repeat = event.key.repeat != 0;
    if (key == SDLK_ESCAPE) {
        if (!repeat)
            pressEscape();
    } else if (key == SDLK_LEFT && alt) {
        if (!repeat)
            goBack();
    } else if (key == SDLK_BACKSPACE) {
        auto responder = m_window->firstResponder();
        if (responder || !repeat)
            pressBackspace();
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        // Held down, Return would answer the alert that the answer brings up as well.
        if (!repeat || !frontDialog())
            pressReturn();
    } else if (key == SDLK_v && (event.key.keysym.mod & KMOD_CTRL) != 0) {
        paste();
    } else if (key == SDLK_TAB) {
        pressTab((event.key.keysym.mod & KMOD_SHIFT) != 0);
    } else if (key == SDLK_F8) {
        // The desktop has no motion sensor: F8 shakes the phone.
        if (!repeat)
            m_window->sendMotion(ui::EventSubtype::MotionShake);
    } else if (auto scrollKey = scrollKeyFor(key)) {
        // Keys go to the view under the pointer, or the middle of the screen when the pointer is elsewhere.
        auto bounds = m_window->bounds();
        ui::Point pointer { bounds.midX(), bounds.midY() };
        if (sdl().GetMouseFocus() == m_sdlWindow) {
            int x = 0, y = 0;
            sdl().GetMouseState(&x, &y);
            pointer = pointAt(x, y);
        }
        pressKey(*scrollKey, pointer);
    }
}

void HostWindow::pressKey(ui::Key key, ui::Point pointer) { m_window->sendKeyDown(key, pointer); }

ui::Rect HostWindow::keyboardArea() const
{
    if (!ui::Keyboard::isVisible())
        return {};
    auto bounds = m_window->bounds();
    double height = std::min(ui::Keyboard::height(), bounds.height());
    return { 0, bounds.height() - height, bounds.width(), height };
}

void HostWindow::pointerPressed(ui::Point location, int clicks, std::optional<foundation::Clock::TimePoint> at)
{
    // The bars beside the screen and the keyboard's place are no part of the app.
    auto bounds = m_window->bounds();
    if (location.x < 0 || location.y < 0 || location.x >= bounds.width() || location.y >= bounds.height())
        return;
    if (keyboardArea().contains(location))
        return;
    m_pointerDown = true;
    m_window->sendTouchBegan({ location, at.value_or(foundation::Clock::now()), std::max(1, clicks) });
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

void HostWindow::paste()
{
    auto responder = m_window->firstResponder();
    if (!responder)
        return;
    std::string text;
    if (m_sdlWindow) {
        if (char* clipboard = sdl().GetClipboardText()) {
            text = clipboard;
            sdl().free(clipboard);
        }
    }
    if (text.empty())
        text = ui::Pasteboard::general().string().value_or("");
    if (!text.empty())
        responder->insertText(text);
}

void HostWindow::pressBackspace()
{
    if (auto responder = m_window->firstResponder())
        responder->deleteBackward();
    else
        goBack();
}

std::shared_ptr<ui::DialogBox> HostWindow::frontDialog() const { return dialogIn(m_window); }

void HostWindow::pressReturn()
{
    if (auto dialog = frontDialog()) {
        dialog->pressButton(dialog->defaultButtonIndex());
        return;
    }
    if (auto responder = m_window->firstResponder())
        responder->returnKey();
}

void HostWindow::pressEscape()
{
    if (auto dialog = frontDialog())
        dialog->pressButton(dialog->cancelButtonIndex());
    else
        goBack();
}

bool HostWindow::pressTab(bool backwards)
{
    std::shared_ptr<ui::View> scope = frontDialog();
    if (!scope) {
        auto front = m_window->frontViewController();
        scope = front && front->isViewLoaded() ? front->view() : m_window;
    }
    std::vector<std::pair<ui::Rect, std::shared_ptr<ui::View>>> inputs;
    collectTextInputs(scope, m_window->bounds(), inputs);
    if (inputs.empty())
        return false;
    // Reading order: top to bottom, and left to right along a line.
    std::stable_sort(inputs.begin(), inputs.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.y(), a.first.x()) < std::pair(b.first.y(), b.first.x());
    });
    auto responder = m_window->firstResponder();
    auto current = std::find_if(
        inputs.begin(), inputs.end(), [&](const auto& input) { return input.second == responder; });
    auto count = static_cast<long>(inputs.size());
    long index = 0;
    if (current == inputs.end())
        index = backwards ? count - 1 : 0;
    else
        index = ((current - inputs.begin()) + (backwards ? count - 1 : 1)) % count;
    auto next = inputs[static_cast<size_t>(index)].second;
    return next == responder || next->becomeFirstResponder();
}

std::shared_ptr<ui::View> HostWindow::frontOverlay() const
{
    // The top screen covers the window: only it and what stands over it on the window are in front.
    auto& presented = m_window->presentedStack();
    auto top = presented.empty() ? m_window->rootViewController() : presented.back();
    auto topView = top && top->isViewLoaded() ? top->view() : nullptr;
    auto& subviews = m_window->subviews();
    for (auto subview = subviews.rbegin(); subview != subviews.rend(); ++subview) {
        if (auto overlay = overlayIn(*subview))
            return overlay;
        if (*subview == topView)
            break;
    }
    return nullptr;
}

bool HostWindow::goBack()
{
    if (frontDialog())
        return false;
    if (auto overlay = frontOverlay())
        return overlay->cancel();
    auto front = m_window->frontViewController();
    if (front && front->goBackByKey())
        return true;
    auto presented = m_window->presentedStack();
    auto top = presented.empty() ? m_window->rootViewController() : presented.back();
    if (!top)
        return false;
    auto stacks = visibleStacks(top.get());
    for (auto stack = stacks.rbegin(); stack != stacks.rend(); ++stack) {
        if ((*stack)->viewControllers().size() > 1)
            return (*stack)->popViewController(true) != nullptr;
    }
    // A screen that must be answered stays until it is.
    if (presented.empty() || top->isModalInPresentation() || (front && front->isModalInPresentation()))
        return false;
    top->dismissViewController(true);
    auto& now = m_window->presentedStack();
    return std::find(now.begin(), now.end(), top) == now.end();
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
    if (responder == m_textInputView.lock() && (responder != nullptr) == static_cast<bool>(sdl().IsTextInputActive()))
        return;
    m_textInputView = responder;
    if (!responder) {
        sdl().StopTextInput();
        return;
    }
    auto rect = responder->convertRectToView(responder->bounds(), nullptr);
    auto unit = [&](double pixels) { return static_cast<int>(pixels / m_pixelsPerUnit); };
    SDL_Rect area { unit(m_origin.x + rect.x() * m_pixelScale), unit(m_origin.y + rect.y() * m_pixelScale),
        unit(rect.width() * m_pixelScale), unit(rect.height() * m_pixelScale) };
    sdl().SetTextInputRect(&area);
    sdl().StartTextInput();
}

// The phone's keyboard as a picture of its keys: the desktop's own keyboard types, this shows what the
// screens leave room for.
void HostWindow::paintKeyboard(CairoContext& context) const
{
    auto area = keyboardArea();
    if (area.isEmpty())
        return;
    context.fillRect(area, keyboardColor);
    constexpr double side = 3, gap = 6, top = 8, bottom = 4;
    double keyWidth = (area.width() - 2 * side - 9 * gap) / 10;
    double rowGap = 12;
    double keyHeight = (area.height() - top - bottom - 3 * rowGap) / 4;
    if (keyWidth <= 0 || keyHeight <= 0)
        return;
    auto rowY = [&](int row) { return area.y() + top + row * (keyHeight + rowGap); };
    auto key = [&](double x, int row, double width, const ui::Color& color) {
        context.fillRect({ x, rowY(row), width, keyHeight }, color, 5);
    };
    for (int i = 0; i < 10; ++i)
        key(side + i * (keyWidth + gap), 0, keyWidth, keyColor);
    double indent = side + (keyWidth + gap) / 2;
    for (int i = 0; i < 9; ++i)
        key(indent + i * (keyWidth + gap), 1, keyWidth, keyColor);
    double wide = keyWidth * 1.3;
    key(side, 2, wide, functionKeyColor);
    double letters = (area.width() - 7 * keyWidth - 6 * gap) / 2;
    for (int i = 0; i < 7; ++i)
        key(letters + i * (keyWidth + gap), 2, keyWidth, keyColor);
    key(area.width() - side - wide, 2, wide, functionKeyColor);
    double edge = keyWidth * 2.5;
    key(side, 3, edge, functionKeyColor);
    key(side + edge + gap, 3, area.width() - 2 * (side + edge + gap), keyColor);
    key(area.width() - side - edge, 3, edge, functionKeyColor);
}

void HostWindow::repaint()
{
    if (!fitToWindow())
        return;
    ++m_paintCount;
    m_window->setNeedsDisplayFlag(false);
    m_exposed = false;
    cairo_t* cairo = cairo_create(m_surface);
    cairo_set_source_rgb(cairo, letterboxColor.red, letterboxColor.green, letterboxColor.blue);
    cairo_paint(cairo);
    // Views reaching past the screen's edges stay on the screen.
    auto area = screenArea();
    cairo_rectangle(cairo, area.x(), area.y(), area.width(), area.height());
    cairo_clip(cairo);
    cairo_translate(cairo, m_origin.x, m_origin.y);
    {
        CairoContext context(cairo, m_pixelScale);
        // The desktop shows no transparency: what no view covers is white.
        context.fillRect(m_window->bounds(), ui::Color::whiteColor());
        Painter::frameBegins();
        Painter(context).paint(*m_window);
        paintKeyboard(context);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(m_surface);
    sdl().UpdateTexture(
        m_texture, nullptr, cairo_image_surface_get_data(m_surface), cairo_image_surface_get_stride(m_surface));
    sdl().RenderClear(m_renderer);
    sdl().RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    sdl().RenderPresent(m_renderer);
    m_window->framePresented();
    if (m_paintCount == 1) {
        foundation::Log::info("HostWindow: first frame shown");
        // The app has started: the heap stops asking large pages and gives freed memory back from now on.
        foundation::Memory::startIsOver();
        if (auto shown = std::move(m_firstFrameShown))
            shown();
    }
}

}
