/*
 * Keeps the sheet's numbered buttons in a DialogButtons record and mirrors them onto a DialogBox
 * subview, which draws the title and buttons. showInView covers the window (or the given view)
 * with the dimmed sheet, wires the box's button callback through a weak pointer and slides the box
 * up. While the sheet is visible, a press goes to DialogButtons::press. Dismissal slides the box
 * down before finishDismissal hands off to DialogButtons.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Button.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

    constexpr double slideSeconds = 0.25;
    const Color dimColor = Color::black().withAlpha(0.4);

}

ActionSheet::ActionSheet()
    : m_box(std::make_shared<DialogBox>(DialogBox::Style::ActionSheet))
{
}

ActionSheet::ActionSheet(const std::string& title, std::weak_ptr<ActionSheetDelegate> delegate,
    const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
    const std::vector<std::string>& otherButtonTitles)
    : m_title(title)
    , m_delegate(std::move(delegate))
    , m_box(std::make_shared<DialogBox>(DialogBox::Style::ActionSheet))
{
    if (!destructiveButtonTitle.empty())
        m_buttons.addDestructive(destructiveButtonTitle);
    for (auto& other : otherButtonTitles)
        m_buttons.add(other);
    if (!cancelButtonTitle.empty())
        m_buttons.addCancel(cancelButtonTitle);
    m_box->setTitle(m_title);
    rebuildButtons();
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::setTitle(const std::string& title)
{
    m_title = title;
    m_box->setTitle(title);
    setNeedsLayout();
}

int ActionSheet::addButtonWithTitle(const std::string& title)
{
    int index = m_buttons.add(title);
    rebuildButtons();
    return index;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const { return m_buttons.titleAt(index); }

int ActionSheet::firstOtherButtonIndex() const { return m_buttons.firstOtherIndex(); }

std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const { return m_box->buttonAt(index); }

void ActionSheet::rebuildButtons()
{
    m_buttons.applyTo(*m_box);
    setNeedsLayout();
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    auto self = std::static_pointer_cast<ActionSheet>(weak_from_this().lock());
    // The sheet must already be owned by a shared_ptr, because the container keeps that pointer as
    // a subview. A second show while visible does nothing.
    if (m_visible || !view || !self)
        return;
    std::shared_ptr<View> container = view;
    // A view in a live window gets the whole window covered, not just its own bounds.
    if (Window* window = view->window(); window && !window->weak_from_this().expired())
        container = window->weak_from_this().lock();
    if (m_box->superview().get() != this)
        addSubview(m_box);
    std::weak_ptr<ActionSheet> weakSelf = self;
    // The box holds only a weak pointer back, so its callback does not keep the sheet alive.
    m_box->onButton = [weakSelf](int index) {
        if (auto sheet = weakSelf.lock())
            sheet->buttonPressed(index);
    };
    // Typing stops under the sheet, as on the platform.
    container->endEditing(true);
    setBackgroundColor(dimColor);
    setFrame(container->bounds());
    container->addSubview(self);
    m_visible = true;
    if (auto* window = this->window())
        window->beginTransition(this);
    // Layout runs now rather than later, so the box's resting frame is known before it is moved
    // down to start the slide. For example, a box resting at y 500 with height 300 starts at y
    // 800.
    layoutSubviews();
    // The box slides up from below the bottom edge.
    Rect resting = m_box->frame();
    m_box->setFrame(resting.offset(0, resting.height()));
    animate(slideSeconds, [box = m_box, resting] { box->setFrame(resting); });
}

void ActionSheet::layoutSubviews()
{
    View::layoutSubviews();
    m_box->layoutInContainer(bounds().size);
}

void ActionSheet::buttonPressed(int index)
{
    // Presses after dismissal has begun are ignored, so a second tap during the slide does
    // nothing.
    if (m_visible)
        DialogButtons::press(*this, m_delegate, onClick, index);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (!m_visible)
        return;
    // self keeps the sheet alive until the completion runs, even if its container lets go of it
    // first.
    auto self = std::static_pointer_cast<ActionSheet>(weak_from_this().lock());
    // Cleared first, so a repeated dismiss returns early and presses during the slide are dropped.
    m_visible = false;
    if (auto* window = this->window())
        window->beginTransition();
    if (auto delegate = m_delegate.lock())
        delegate->willDismissWithButtonIndex(*this, index);
    if (!animated) {
        finishDismissal(index);
        return;
    }
    animate(
        slideSeconds,
        [this] {
            // The dim fades out while the box slides down by its own height.
            setAlpha(0);
            m_box->setFrame(m_box->frame().offset(0, m_box->frame().height()));
        },
        [self, index](bool) {
            if (self)
                self->finishDismissal(index);
        });
}

void ActionSheet::finishDismissal(int index) { DialogButtons::finishDismissal(*this, m_delegate, index); }

}
