/*
 * Wraps a text field in a grey bar with an optional cancel button, and passes the field's events
 * on to a SearchBarDelegate held weakly. The inner FieldDelegate is the field's delegate and also
 * the target of the field's EditingChanged action and the cancel button's TouchUpInside action. It
 * turns each of these into the matching search bar delegate call. Subviews cannot go in while the
 * bar is being built, so attachSubviews adds the field and the cancel button later, from
 * textField, cancelButton, becomeFirstResponder, didMoveToSuperview and layout.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace ui {

namespace {

    constexpr double barHeight = 44;
    constexpr double sideInset = 8;
    constexpr double fieldHeight = 28;
    constexpr double cancelWidth = 52;

}

// Turns the inner field's calls into the search bar's.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    // Holds a plain reference because the bar owns this relay through m_fieldDelegate, and the
    // action closures reach it only through weak pointers.
    explicit FieldDelegate(SearchBar& bar)
        : m_bar(bar)
    {
    }

    bool textFieldShouldBeginEditing(TextField&) override
    {
        auto delegate = m_bar.m_delegate.lock();
        // With no delegate set, or once the delegate is gone, editing is allowed.
        return !delegate || delegate->searchBarShouldBeginEditing(m_bar);
    }
    void textFieldDidBeginEditing(TextField&) override
    {
        if (auto delegate = m_bar.m_delegate.lock())
            delegate->searchBarTextDidBeginEditing(m_bar);
    }
    void textFieldDidEndEditing(TextField&) override
    {
        if (auto delegate = m_bar.m_delegate.lock())
            delegate->searchBarTextDidEndEditing(m_bar);
    }
    bool textFieldShouldReturn(TextField&) override
    {
        if (auto delegate = m_bar.m_delegate.lock())
            delegate->searchBarSearchButtonClicked(m_bar);
        // Returning false keeps the field editing after the return key, which only reports a
        // search.
        return false;
    }
    void textChanged()
    {
        if (auto delegate = m_bar.m_delegate.lock())
            delegate->textDidChange(m_bar, m_bar.text());
    }
    void cancelPressed()
    {
        if (auto delegate = m_bar.m_delegate.lock())
            delegate->searchBarCancelButtonClicked(m_bar);
    }

private:
    SearchBar& m_bar;
};

SearchBar::SearchBar()
    : SearchBar(Rect(0, 0, 320, barHeight))
{
}

SearchBar::SearchBar(const Rect& frame)
    : View(frame)
    , m_field(make<TextField>(Rect()))
    , m_fieldDelegate(std::make_shared<FieldDelegate>(*this))
{
    setBackgroundColor(Color::rgb255(201, 201, 206));
    m_field->setBorderStyle(TextBorderStyle::RoundedRect);
    m_field->setBackgroundColor(Color::whiteColor());
    m_field->setFont(Font::systemFont(14));
    m_field->setReturnKeyType(ReturnKeyType::Search);
    m_field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_field->setDelegate(m_fieldDelegate);
    // The closure holds the relay weakly, so a change that arrives after the bar is gone does
    // nothing.
    std::weak_ptr<FieldDelegate> relay = m_fieldDelegate;
    m_field->addAction(ControlEvent::EditingChanged, [relay](Control&) {
        if (auto fieldDelegate = relay.lock())
            fieldDelegate->textChanged();
    });
}

SearchBar::~SearchBar() = default;

// A view cannot take subviews while it is being made, so the field joins the bar once it is in use.
void SearchBar::attachSubviews()
{
    // weak_from_this is expired while no shared pointer owns the bar, as during construction, so
    // attaching waits for a later call.
    if (weak_from_this().expired())
        return;
    // The superview checks make repeated calls add nothing twice.
    if (m_field->superview().get() != this)
        addSubview(m_field);
    if (m_cancelButton && m_cancelButton->superview().get() != this)
        addSubview(m_cancelButton);
}

std::shared_ptr<TextField> SearchBar::textField()
{
    attachSubviews();
    return m_field;
}

std::shared_ptr<Button> SearchBar::cancelButton()
{
    if (!m_cancelButton) {
        m_cancelButton = Button::make();
        m_cancelButton->setTitle("取消");
        m_cancelButton->setTitleColor(Color::tint());
        m_cancelButton->titleLabel()->setFont(Font::systemFont(16));
        // A button made after setShowsCancelButton still takes the stored visibility.
        m_cancelButton->setHidden(!m_showsCancelButton);
        std::weak_ptr<FieldDelegate> relay = m_fieldDelegate;
        m_cancelButton->addAction(ControlEvent::TouchUpInside, [relay](Control&) {
            if (auto fieldDelegate = relay.lock())
                fieldDelegate->cancelPressed();
        });
    }
    attachSubviews();
    return m_cancelButton;
}

std::string SearchBar::text() const { return m_field->text(); }

void SearchBar::setText(const std::string& text) { m_field->setText(text); }

std::string SearchBar::placeholder() const { return m_field->placeholder(); }

void SearchBar::setPlaceholder(const std::string& placeholder) { m_field->setPlaceholder(placeholder); }

void SearchBar::setShowsCancelButton(bool shows, bool animated)
{
    m_showsCancelButton = shows;
    // Goes through cancelButton() so the button exists and is attached before it is shown, then
    // lays out at once rather than on the next pass.
    cancelButton()->setHidden(!shows);
    setNeedsLayout();
    layoutSubviews();
}

bool SearchBar::becomeFirstResponder()
{
    attachSubviews();
    return m_field->becomeFirstResponder();
}

bool SearchBar::resignFirstResponder() { return m_field->resignFirstResponder(); }

bool SearchBar::isFirstResponderInside() const { return m_field->isFirstResponder(); }

void SearchBar::didMoveToSuperview() { attachSubviews(); }

void SearchBar::layoutSubviews()
{
    attachSubviews();
    View::layoutSubviews();
    double width = bounds().width() - 2 * sideInset;
    // In a 320-point bar the field is 304 wide. With the cancel button shown it is 252 wide, and
    // the button sits at x 264 (320 − 52 − 4) at full height.
    if (m_showsCancelButton && m_cancelButton) {
        width -= cancelWidth;
        m_cancelButton->setFrame({ bounds().width() - cancelWidth - sideInset / 2, 0, cancelWidth, bounds().height() });
    }
    // Centred vertically, which puts it at y 8 in a 44-point bar; in a narrow bar its width never
    // drops below zero.
    m_field->setFrame(
        { sideInset, std::round((bounds().height() - fieldHeight) / 2), std::max(0.0, width), fieldHeight });
}

// Keeps the asked width, or the current width when 0 or less is asked, and always returns the bar
// height of 44.
Size SearchBar::sizeThatFits(Size size) const { return { size.width > 0 ? size.width : frame().width(), barHeight }; }

}
