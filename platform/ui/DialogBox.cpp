/*
 * Builds the panel of an alert or an action sheet and places its parts. setButtons turns the
 * button specs into Buttons whose taps report their spec index through onButton.
 * layoutInContainer, which must follow any change of title, message, buttons or fields, sets every
 * frame and fills the panel, separator and text rectangles that draw then paints. visualOrder maps
 * spec indices to screen positions for both layouts, and the keyboard index methods read the specs
 * alone.
 */
#include "platform/ui/DialogBox.h"

#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMeasurer.h"

namespace ui {

namespace {

    // Sizes in points shared by the alert and sheet layouts.
    constexpr double alertPadding = 16;
    constexpr double alertButtonHeight = 44;
    constexpr double fieldHeight = 26;
    constexpr double sheetMargin = 10;
    constexpr double sheetButtonHeight = 57;
    // Room a sheet leaves above itself (the status bar and a little of the screen behind).
    constexpr double sheetTopRoom = 44;
    constexpr double panelRadius = 13;
    const Color separatorColor = Color::white(0.8);
    const Color panelColor = Color::white(0.97);

    Font titleFont(DialogBox::Style style)
    {
        return style == DialogBox::Style::Alert ? Font::boldSystemFont(17) : Font::boldSystemFont(13);
    }

    Font messageFont() { return Font::systemFont(13); }

}

DialogBox::DialogBox(Style style)
    : m_style(style)
{
    // An alert paints its own rounded, clipped background. A sheet stays transparent and draws its
    // panels in draw(). Only a sheet gets the scroll list, so a null list marks an alert
    // throughout.
    if (style == Style::Alert) {
        setBackgroundColor(panelColor);
        setCornerRadius(panelRadius);
        setClipsToBounds(true);
    } else {
        m_sheetList = std::make_shared<ScrollView>();
        m_sheetList->setClipsToBounds(true);
    }
}

void DialogBox::setTitle(const std::string& title)
{
    m_title = title;
    setNeedsDisplay();
}

void DialogBox::setMessage(const std::string& message)
{
    m_message = message;
    setNeedsDisplay();
}

void DialogBox::setButtons(std::vector<ButtonSpec> entries)
{
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    m_buttons.clear();
    m_specs = std::move(entries);
    // Each button's action holds the box weakly so it does not keep the box alive, and captures
    // its own spec index.
    std::weak_ptr<View> weakSelf = weak_from_this();
    if (m_sheetList) {
        attachSubviewsInOrder(*this, { m_sheetList });
        // A new set of buttons starts the list scrolled to the top.
        m_sheetList->setContentOffset({ 0, 0 });
    }
    for (int index = 0; index < static_cast<int>(m_specs.size()); ++index) {
        auto& entry = m_specs[index];
        auto button = Button::make();
        button->setTitle(entry.title);
        // Destructive buttons are red and the others take the tint; only a cancel button is bold.
        Color color = entry.kind == ButtonKind::Destructive ? Color::rgb255(255, 59, 48) : Color::tint();
        button->setTitleColor(color);
        button->setTitleColor(Color::white(0.6), Disabled);
        bool bold = entry.kind == ButtonKind::Cancel;
        button->titleLabel()->setFont(bold ? Font::boldSystemFont(17) : Font::systemFont(17));
        button->setEnabled(entry.enabled);
        button->addAction(ControlEvent::TouchUpInside, [weakSelf, index](Control&) {
            auto self = std::static_pointer_cast<DialogBox>(weakSelf.lock());
            if (self && self->onButton)
                self->onButton(index);
        });
        // On a sheet the cancel buttons sit on the box itself, apart from the list; on an alert
        // all buttons do.
        if (m_sheetList && entry.kind != ButtonKind::Cancel)
            m_sheetList->addSubview(button);
        else
            addSubview(button);
        m_buttons.push_back(button);
    }
    setNeedsLayout();
}

std::shared_ptr<Button> DialogBox::buttonAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[index];
}

namespace {

// Exact title matches only; "cancel" in lower case does not count.
bool saysCancel(const std::string& title) { return title == "取消" || title == "Cancel"; }

}

int DialogBox::cancelButtonIndex() const
{
    int count = static_cast<int>(m_specs.size());
    // The title test comes before the kind: with specs [OK as Cancel, "取消" as Default] this
    // returns 1. A disabled match returns -1 at once instead of searching further.
    for (int index = 0; index < count; ++index) {
        if (saysCancel(m_specs[index].title))
            return m_specs[index].enabled ? index : -1;
    }
    for (int index = 0; index < count; ++index) {
        if (m_specs[index].kind == ButtonKind::Cancel)
            return m_specs[index].enabled ? index : -1;
    }
    // Falls back to a sole enabled button, such as an alert with only OK.
    return count == 1 && m_specs[0].enabled ? 0 : -1;
}

int DialogBox::defaultButtonIndex() const
{
    // Only alerts answer Return.
    if (m_style != Style::Alert)
        return -1;
    for (int index = 0; index < static_cast<int>(m_specs.size()); ++index) {
        auto& button = m_specs[index];
        // Requiring the Default kind leaves out destructive buttons: [Delete as Destructive,
        // Cancel as Cancel] returns 1.
        if (button.kind == ButtonKind::Default && button.enabled && !saysCancel(button.title))
            return index;
    }
    for (int index = 0; index < static_cast<int>(m_specs.size()); ++index) {
        if (m_specs[index].kind == ButtonKind::Cancel && m_specs[index].enabled)
            return index;
    }
    return -1;
}

bool DialogBox::pressButton(int index)
{
    auto button = buttonAt(index);
    if (!button || !button->isEnabled())
        return false;
    // Runs the action set up in setButtons, the same path as a tap.
    button->sendActions(ControlEvent::TouchUpInside);
    return true;
}

void DialogBox::setTextFields(std::vector<std::shared_ptr<TextField>> fields)
{
    for (auto& field : m_fields)
        field->removeFromSuperview();
    m_fields = std::move(fields);
    // Only the alert layout places the fields.
    for (auto& field : m_fields)
        addSubview(field);
    setNeedsLayout();
}

std::vector<int> DialogBox::visualOrder() const
{
    std::vector<int> order;
    int count = static_cast<int>(m_specs.size());
    // Example: [Delete, Cancel as Cancel] gives {1, 0}; two cancel buttons keep their given order.
    if (m_style == Style::Alert && count == 2) {
        // Side by side, the cancel button on the left.
        bool secondIsCancel = m_specs[1].kind == ButtonKind::Cancel && m_specs[0].kind != ButtonKind::Cancel;
        return secondIsCancel ? std::vector<int> { 1, 0 } : std::vector<int> { 0, 1 };
    }
    // Otherwise the non-cancel buttons come first in their given order, then the cancel ones:
    // [Cancel, A, B] gives {1, 2, 0}.
    for (int index = 0; index < count; ++index) {
        if (m_specs[index].kind != ButtonKind::Cancel)
            order.push_back(index);
    }
    for (int index = 0; index < count; ++index) {
        if (m_specs[index].kind == ButtonKind::Cancel)
            order.push_back(index);
    }
    return order;
}

void DialogBox::layoutInContainer(Size container)
{
    // Each layout rebuilds these lists from scratch.
    m_panels.clear();
    m_separators.clear();
    if (m_style == Style::Alert)
        layoutAlert(container);
    else
        layoutSheet(container);
    setNeedsDisplay();
}

double DialogBox::layoutText(double y, double textWidth)
{
    auto& measurer = TextMeasurer::shared();
    if (!m_title.empty()) {
        double height = measurer.measure(m_title, titleFont(m_style), textWidth, 0).height;
        m_titleRect = { alertPadding, y, textWidth, height };
        y += height;
    }
    if (!m_message.empty()) {
        // A 4-point gap separates title and message only when both are present.
        if (!m_title.empty())
            y += 4;
        double height = measurer.measure(m_message, messageFont(), textWidth, 0).height;
        m_messageRect = { alertPadding, y, textWidth, height };
        y += height;
    }
    return y;
}

void DialogBox::layoutAlert(Size container)
{
    double width = alertWidth;
    double textWidth = width - 2 * alertPadding;
    double y = 0;
    m_titleRect = {};
    m_messageRect = {};
    if (!m_title.empty() || !m_message.empty())
        y = layoutText(20, textWidth) + 20;
    if (!m_fields.empty()) {
        for (auto& field : m_fields) {
            field->setFrame({ alertPadding, y, textWidth, fieldHeight });
            y += fieldHeight + 4;
        }
        y += 12;
    }
    auto order = visualOrder();
    if (order.size() == 2) {
        // Two buttons split the 270-point width into halves of 135, with a line across their top
        // and one between them.
        double half = width / 2;
        m_separators.push_back({ { 0, y }, { width, y } });
        m_separators.push_back({ { half, y }, { half, y + alertButtonHeight } });
        m_buttons[order[0]]->setFrame({ 0, y, half, alertButtonHeight });
        m_buttons[order[1]]->setFrame({ half, y, width - half, alertButtonHeight });
        y += alertButtonHeight;
    } else {
        for (int index : order) {
            m_separators.push_back({ { 0, y }, { width, y } });
            m_buttons[index]->setFrame({ 0, y, width, alertButtonHeight });
            y += alertButtonHeight;
        }
    }
    // The box stays clear of the keyboard when a text field has brought it up.
    double room = container.height - (Keyboard::isVisible() && !m_fields.empty() ? Keyboard::height() : 0);
    // Centred across the container and in the height the keyboard leaves, rounded to whole points,
    // and never above the top edge.
    setFrame({ std::round((container.width - width) / 2), std::max(0.0, std::round((room - y) / 2)), width, y });
}

void DialogBox::layoutSheet(Size container)
{
    double width = std::max(0.0, container.width - 2 * sheetMargin);
    double textWidth = std::max(0.0, width - 2 * alertPadding);
    auto order = visualOrder();
    std::vector<int> main;
    std::vector<int> cancel;
    for (int index : order)
        (m_specs[index].kind == ButtonKind::Cancel ? cancel : main).push_back(index);

    double y = 0;
    m_titleRect = {};
    m_messageRect = {};
    bool hasHeader = !m_title.empty() || !m_message.empty();
    if (hasHeader)
        y = layoutText(14, textWidth) + 14;
    // The line is drawn only between a header and a list below it.
    if (hasHeader && !main.empty())
        m_separators.push_back({ { 0, y }, { width, y } });

    // The other buttons lie in the list; it is cut to what the container leaves above the cancel button,
    // keeping at least one button's height, and scrolls the rest into view.
    attachSubviewsInOrder(*this, { m_sheetList });
    // The hairlines are remade on each layout, so the old ones are removed first so they do not
    // pile up.
    for (auto& hairline : m_listSeparators)
        hairline->removeFromSuperview();
    m_listSeparators.clear();
    double listContent = 0;
    for (size_t i = 0; i < main.size(); ++i) {
        if (i > 0) {
            auto hairline = make<View>(Rect { 0, listContent, width, 0.5 });
            hairline->setBackgroundColor(separatorColor);
            hairline->setUserInteractionEnabled(false);
            m_sheetList->addSubview(hairline);
            m_listSeparators.push_back(hairline);
        }
        m_buttons[main[i]]->setFrame({ 0, listContent, width, sheetButtonHeight });
        listContent += sheetButtonHeight;
    }
    // Each cancel button needs its 57 points plus an 8-point gap. With one, below is 10 + 65 = 75,
    // so a 568-point container leaves 568 - 44 - 75 - y for the list.
    double below = sheetMargin + static_cast<double>(cancel.size()) * (sheetButtonHeight + 8);
    double room = container.height - sheetTopRoom - below - y;
    // Example: five buttons give 285 points of content; a room of 200 cuts the list to 200 and it
    // scrolls, while a negative room still keeps 57, one button.
    double listHeight = std::min(listContent, std::max(std::min(listContent, sheetButtonHeight), room));
    m_sheetList->setFrame({ 0, y, width, listHeight });
    m_sheetList->setContentSize({ width, listContent });
    // Re-clamps the offset, since the content or the frame may have shrunk since the last layout.
    m_sheetList->setContentOffset(m_sheetList->clampedContentOffset(m_sheetList->contentOffset()));
    y += listHeight;
    // The header and list share one panel, made only when they take any height.
    if (y > 0)
        m_panels.push_back({ 0, 0, width, y });
    for (int index : cancel) {
        // The 8-point gap appears only when something lies above the cancel button.
        if (y > 0)
            y += 8;
        m_panels.push_back({ 0, y, width, sheetButtonHeight });
        m_buttons[index]->setFrame({ 0, y, width, sheetButtonHeight });
        y += sheetButtonHeight;
    }
    y += sheetMargin;
    // The trailing margin is part of the height, so the bottom edge meets the container's and
    // leaves 10 points under the last panel.
    setFrame({ sheetMargin, container.height - y, width, y });
}

void DialogBox::draw(GraphicsContext& context)
{
    for (auto& panel : m_panels)
        context.fillRect(panel, panelColor, panelRadius);
    for (auto& [from, to] : m_separators)
        context.drawLine(from, to, separatorColor, 0.5);
    // Alert text is black, sheet text a lighter grey.
    Color textColor = m_style == Style::Alert ? Color::black() : Color::white(0.56);
    if (!m_titleRect.isEmpty()) {
        context.drawText(AttributedString(m_title), m_titleRect, titleFont(m_style), textColor, TextAlignment::Center,
            LineBreakMode::WordWrap, 0, false);
    }
    if (!m_messageRect.isEmpty()) {
        context.drawText(AttributedString(m_message), m_messageRect, messageFont(), textColor, TextAlignment::Center,
            LineBreakMode::WordWrap, 0, false);
    }
}

}
