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
    if (!destructiveButtonTitle.empty()) {
        m_destructiveButtonIndex = 0;
        m_buttonTitles.push_back(destructiveButtonTitle);
    }
    for (auto& other : otherButtonTitles)
        m_buttonTitles.push_back(other);
    if (!cancelButtonTitle.empty()) {
        m_cancelButtonIndex = numberOfButtons();
        m_buttonTitles.push_back(cancelButtonTitle);
    }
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
    m_buttonTitles.push_back(title);
    rebuildButtons();
    return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const
{
    if (index < 0 || index >= numberOfButtons())
        return {};
    return m_buttonTitles[index];
}

int ActionSheet::firstOtherButtonIndex() const
{
    for (int index = 0; index < numberOfButtons(); ++index) {
        if (index != m_cancelButtonIndex && index != m_destructiveButtonIndex)
            return index;
    }
    return -1;
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) const
{
    auto& buttons = m_box->buttons();
    if (index < 0 || index >= static_cast<int>(buttons.size()))
        return nullptr;
    return buttons[index];
}

void ActionSheet::rebuildButtons()
{
    std::vector<DialogBox::ButtonSpec> specs;
    for (int index = 0; index < numberOfButtons(); ++index) {
        auto kind = DialogBox::ButtonKind::Default;
        if (index == m_cancelButtonIndex)
            kind = DialogBox::ButtonKind::Cancel;
        else if (index == m_destructiveButtonIndex)
            kind = DialogBox::ButtonKind::Destructive;
        specs.push_back({ m_buttonTitles[index], kind, true });
    }
    m_box->setButtons(std::move(specs));
    setNeedsLayout();
}

void ActionSheet::showInView(const std::shared_ptr<View>& view)
{
    auto self = std::static_pointer_cast<ActionSheet>(weak_from_this().lock());
    if (m_visible || !view || !self)
        return;
    std::shared_ptr<View> container = view;
    if (Window* window = view->window(); window && !window->weak_from_this().expired())
        container = window->weak_from_this().lock();
    if (m_box->superview().get() != this)
        addSubview(m_box);
    std::weak_ptr<ActionSheet> weakSelf = self;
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
    if (!m_visible)
        return;
    auto protect = weak_from_this().lock();
    if (auto delegate = m_delegate.lock())
        delegate->clickedButtonAtIndex(*this, index);
    if (onClick)
        onClick(index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated)
{
    if (!m_visible)
        return;
    auto self = std::static_pointer_cast<ActionSheet>(weak_from_this().lock());
    m_visible = false;
    if (auto delegate = m_delegate.lock())
        delegate->willDismissWithButtonIndex(*this, index);
    if (!animated) {
        finishDismissal(index);
        return;
    }
    animate(
        slideSeconds,
        [this] {
            setAlpha(0);
            m_box->setFrame(m_box->frame().offset(0, m_box->frame().height()));
        },
        [self, index](bool) {
            if (self)
                self->finishDismissal(index);
        });
}

void ActionSheet::finishDismissal(int index)
{
    auto protect = weak_from_this().lock();
    removeFromSuperview();
    setAlpha(1);
    if (auto delegate = m_delegate.lock())
        delegate->didDismissWithButtonIndex(*this, index);
}

}
