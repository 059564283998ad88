/*
 * Shows the one shared toast. showToastWith sets the text and puts the instance on the key window
 * if no toast is there yet. It then sizes the box from the measured text, pins it and fades it in,
 * and starts the display timer once the fade-in ends. When the timer fires it calls hiddenToast,
 * which fades the toast out. The toast leaves the window only if m_showCount has not changed since
 * that fade began. Keyboard notifications re-run placeOnWindow while the toast is on a window, and
 * every callback holds a weak pointer and does nothing once the toast is gone.
 */
#include "app/AppToast.h"

#include "app/Common.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr double fadeSeconds = 0.5;
constexpr auto displayTime = std::chrono::milliseconds(1500);
constexpr double bottomGap = 60;

}

std::shared_ptr<AppToast> AppToast::shareInstance()
{
    // Never released: the toast may be asked for until the process ends.
    static auto* instance = [] {
        // The constructor is private, so make_shared cannot reach it. setUp runs only after the
        // owning shared_ptr exists, because it calls shared_from_this.
        auto* toast = new std::shared_ptr<AppToast>(new AppToast);
        (*toast)->setUp();
        return toast;
    }();
    return *instance;
}

void AppToast::setUp()
{
    m_backgroundView = ui::make<ui::View>();
    m_backgroundView->setBackgroundColor(ui::Color::black());
    m_backgroundView->setAlpha(0.6);
    m_backgroundView->setCornerRadius(5);
    addSubview(m_backgroundView);
    pinToEdges(m_backgroundView);

    m_textLabel = ui::make<ui::Label>();
    m_textLabel->setTextColor(ui::Color::whiteColor());
    m_textLabel->setBackgroundColor(ui::Color::clear());
    m_textLabel->setTextAlignment(ui::TextAlignment::Center);
    m_textLabel->setLineBreakMode(ui::LineBreakMode::TruncateMiddle);
    m_textLabel->setNumberOfLines(1);
    addSubview(m_textLabel);
    pinToEdges(m_textLabel);

    // The keyboard coming or going under a toast on show moves it.
    std::weak_ptr<AppToast> weakSelf = std::static_pointer_cast<AppToast>(shared_from_this());
    auto& center = foundation::NotificationCenter::defaultCenter();
    for (auto& name : { ui::Keyboard::DidShowNotification, ui::Keyboard::DidHideNotification }) {
        center.addObserver(name, [weakSelf](const foundation::Notification&) {
            auto toast = weakSelf.lock();
            // A toast that hiddenToast has already taken off its window ignores keyboard changes
            // until it is shown again.
            if (toast && toast->superview())
                toast->placeOnWindow();
        });
    }
}

void AppToast::pinToEdges(const std::shared_ptr<ui::View>& view)
{
    for (auto attribute : { ui::LayoutAttribute::Top, ui::LayoutAttribute::Left, ui::LayoutAttribute::Bottom,
             ui::LayoutAttribute::Right })
        addConstraint({ view, attribute, weak_from_this(), attribute, 1, 0 });
}

void AppToast::showToastWith(const std::string& text, int)
{
    m_textLabel->setText(text);
    auto* window = ui::Window::keyWindow();
    if (!window) {
        foundation::Log::warning("toast without a key window: " + text);
        return;
    }
    ui::Rect measured = Common::labelDemandRectWithText(text, m_textLabel->font(), ui::Window::screenSize());

    // A fade-out under way must not take this text off the window, nor a wait still running cut it short.
    ++m_showCount;
    if (m_timer) {
        m_timer->invalidate();
        m_timer = nullptr;
    }

    auto self = std::static_pointer_cast<AppToast>(shared_from_this());
    auto& siblings = window->subviews();
    // Any AppToast counts, so the shared instance already on the window is neither added twice nor
    // reset to alpha 0 in the middle of a show.
    bool onWindow = std::any_of(
        siblings.begin(), siblings.end(), [](auto& view) { return dynamic_cast<AppToast*>(view.get()) != nullptr; });
    if (!onWindow) {
        // Constraints left in another window would still move the toast.
        removeConstraintsOnSelf();
        setAlpha(0);
        window->addSubview(self);
    }

    // Padding is 10 points on each side and 5 above and below. For example, text measured at
    // 100×18 gives a 120×28 box.
    m_boxSize = { measured.width() + 20, measured.height() + 10 };
    placeOnWindow();

    std::weak_ptr<AppToast> weakSelf = self;
    animate(
        fadeSeconds, [this] { setAlpha(1); },
        [weakSelf](bool) {
            if (auto toast = weakSelf.lock())
                toast->startDisplayTimer();
        });
}

// The gap is kept from the keyboard's top while the keyboard is up, so that the toast is not hidden behind it.
void AppToast::placeOnWindow()
{
    auto* window = dynamic_cast<ui::Window*>(superview().get());
    if (!window)
        return;
    // With a 216-point keyboard up, the gap is 60 + 216 = 276. The negative constant lifts the
    // toast's bottom that far above the window's bottom.
    double gap = bottomGap + (ui::Keyboard::isVisible() ? ui::Keyboard::height() : 0);
    auto self = shared_from_this();
    auto windowView = window->weak_from_this();
    // The old constraints are removed first so that repeated placements do not pile up conflicting
    // bottom and size constraints.
    removeConstraintsOnSelf();
    window->addConstraint({ self, ui::LayoutAttribute::Bottom, windowView, ui::LayoutAttribute::Bottom, 1, -gap });
    window->addConstraint({ self, ui::LayoutAttribute::CenterX, windowView, ui::LayoutAttribute::CenterX, 1, 0 });
    window->addConstraint(
        { self, ui::LayoutAttribute::Height, {}, ui::LayoutAttribute::NotAnAttribute, 1, m_boxSize.height });
    window->addConstraint(
        { self, ui::LayoutAttribute::Width, {}, ui::LayoutAttribute::NotAnAttribute, 1, m_boxSize.width });
    window->layoutIfNeeded();
}

void AppToast::startDisplayTimer()
{
    // Only one timer may be pending, so that hiddenToast is called once per wait.
    if (m_timer)
        m_timer->invalidate();
    std::weak_ptr<AppToast> weakSelf = std::static_pointer_cast<AppToast>(shared_from_this());
    m_timer = foundation::RunLoop::main().scheduleTimer(
        std::chrono::duration_cast<foundation::Clock::Duration>(displayTime), false, [weakSelf](foundation::Timer&) {
            if (auto toast = weakSelf.lock())
                toast->hiddenToast();
        });
}

void AppToast::hiddenToast()
{
    m_timer = nullptr;
    // Suppose the count is 3 when the fade-out starts. If a new text arrives during the fade, the
    // count becomes 4, so the finished fade leaves the toast on the window for the new text.
    uint64_t shownAt = m_showCount;
    std::weak_ptr<AppToast> weakSelf = std::static_pointer_cast<AppToast>(shared_from_this());
    animate(
        fadeSeconds, [this] { setAlpha(0); },
        [weakSelf, shownAt](bool) {
            auto toast = weakSelf.lock();
            if (toast && toast->m_showCount == shownAt)
                toast->removeFromSuperview();
        });
}
