/*
 * Builds and restyles the filter bar's title buttons. initFilterTitle removes the old buttons and
 * dividers, splits the width evenly, and creates each button through createTitleBtn.
 * createTitleBtn styles the button, wires its tap to filterTableDisplay and places the arrow with
 * arrangementBtn. setFilterTitle later changes one button's text and places its arrow again.
 */
#include "neighbourhood/CommonFilterDataView.h"

#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <cmath>

CommonFilterDataView::CommonFilterDataView(const ui::Rect& frame)
    : ui::View(frame)
{
    setBackgroundColor(ui::Color::rgb255(243, 243, 243));
}

void CommonFilterDataView::initFilterTitle(const std::vector<std::string>& titles)
{
    // Returning before the clear keeps the old buttons when no titles come.
    if (titles.empty())
        return;
    for (auto& button : m_buttons)
        button->removeFromSuperview();
    for (auto& divider : m_dividers)
        divider->removeFromSuperview();
    m_buttons.clear();
    m_dividers.clear();
    auto count = static_cast<double>(titles.size());
    // The buttons share the width left after one point per divider, floored. With 375 points and 3
    // titles each is 124, so buttons start at 0, 125 and 250 and dividers sit at 124 and 249.
    double width = std::floor((frame().width() - (count - 1)) / count);
    double height = frame().height();
    for (size_t i = 0; i < titles.size(); ++i) {
        double x = static_cast<double>(i) * (width + 1);
        // Tags start at 1 so they match the title numbers the drop-down reads.
        m_buttons.push_back(createTitleBtn(titles[i], ui::Rect(x, 0, width, height), static_cast<int>(i) + 1));
        if (i + 1 < titles.size()) {
            // Only neighbours get a divider, centred vertically in the bar.
            auto divider = ui::make<ui::View>(ui::Rect(x + width, (height - kDividerHeight) / 2, 1, kDividerHeight));
            divider->setBackgroundColor(ui::Color::rgb255(212, 212, 222));
            addSubview(divider);
            m_dividers.push_back(divider);
        }
    }
}

std::shared_ptr<ui::Button> CommonFilterDataView::createTitleBtn(const std::string& title, const ui::Rect& frame, int tag)
{
    auto button = ui::Button::make(frame);
    button->setTag(tag);
    button->setTitleColor(ui::Color::rgb255(57, 57, 57));
    button->titleLabel()->setFont(ui::Font::systemFont(kTitleFontSize));
    button->setImage(ui::Image::named("DownArrowNor"));
    button->setTitle(title);
    // The bar must already be owned by a shared_ptr here. The weak pointer keeps the button's
    // action from keeping the bar alive.
    std::weak_ptr<CommonFilterDataView> weak = std::static_pointer_cast<CommonFilterDataView>(shared_from_this());
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
        if (auto bar = weak.lock())
            bar->filterTableDisplay(static_cast<ui::Button&>(control));
    });
    arrangementBtn(*button);
    addSubview(button);
    return button;
}

void CommonFilterDataView::arrangementBtn(ui::Button& button)
{
    double t = getTitleWidth(button.title(ui::Normal));
    // The title moves 18 points left and the image moves right by the title's width, so the arrow
    // ends up after the text.
    button.setTitleEdgeInsets(ui::EdgeInsets { 0, -18, 0, 18 });
    button.setImageEdgeInsets(ui::EdgeInsets { 0, t, 0, -t });
}

double CommonFilterDataView::getTitleWidth(const std::string& title)
{
    // The text is measured in the title font, bounded by the screen width and a tall height.
    return Common::labelDemandWidthWithText(
        title, ui::Font::systemFont(kTitleFontSize), ui::Size { ui::Window::screenSize().width, 2000 });
}

void CommonFilterDataView::setFilterTitle(int tag, const std::string& title)
{
    auto button = buttonWithTag(tag);
    if (!button)
        return;
    button->setTitle(title);
    arrangementBtn(*button);
}

std::shared_ptr<ui::Button> CommonFilterDataView::buttonWithTag(int tag) const
{
    for (auto& button : m_buttons) {
        if (button->tag() == tag)
            return button;
    }
    return nullptr;
}

void CommonFilterDataView::filterTableDisplay(ui::Button& button)
{
    if (auto delegate = m_delegate.lock())
        delegate->FilterTableData(*this, { std::to_string(button.tag()) });
}
