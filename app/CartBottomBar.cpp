/*
 * Builds and lays out the one bottom bar shared by the pages. loadFromInterface makes its views
 * and wires both taps, through a weak pointer, to the handlers, which run whatever blocks the
 * current page has set. instanceCartBottomBar makes the bar once, widens it to the screen and
 * starts it in text mode. layoutSubviews splits the bar into a left totals area and a fixed-width
 * settle area on the right. setCartBottomType switches the left side between the text and the cart
 * icon.
 */
#include "app/CartBottomBar.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

const ui::Color kAccentOrange = ui::Color::rgb255(245, 164, 37);
const ui::Color kBadgeRed = ui::Color::rgb255(232, 72, 58);
const ui::Color kHairline = ui::Color::white(221.0 / 255);
const ui::Color kTextGrey = ui::Color::white(85.0 / 255);

// The settle width is clamped to the bar's width; on a 375-wide bar the totals area is 265 wide
// and the settle area starts at x 265.
constexpr double kSettleWidth = 110;
constexpr double kSideMargin = 15;
// Layout keeps this size but centres it vertically; in a 50-high bar (50 - 44) / 2 gives y 3,
// matching the y here.
const ui::Rect kCartArea { 0, 3, 56, 44 };
const ui::Rect kCartIcon { 6, 8, 28, 28 };
// The badge starts at x 26, over the icon's right edge (the icon ends at 34); a corner radius of
// half its 16-point height makes it a pill.
const ui::Rect kBadge { 26, 2, 24, 16 };

}

CartBottomBar::CartBottomBar(const ui::Rect& frame)
    : ui::View(frame)
{
}

std::shared_ptr<CartBottomBar> CartBottomBar::instanceCartBottomBar()
{
    // Made once on the main thread and kept for the whole process, as every page shares it.
    static std::shared_ptr<CartBottomBar> bar = [] {
        // The bar is loaded 375 wide and then reset to the screen's width here.
        auto made = loadFromInterface();
        made->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, height));
        // Setting the fields directly gives the same state as setCartBottomType(0): the left text
        // shows and the cart area stays hidden.
        made->m_cartType = 0;
        made->m_leftCartView->setHidden(true);
        made->m_leftCartCountBtn->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        return made;
    }();
    return bar;
}

std::shared_ptr<CartBottomBar> CartBottomBar::loadFromInterface()
{
    auto bar = std::shared_ptr<CartBottomBar>(new CartBottomBar(ui::Rect(0, 0, 375, height)));
    bar->setBackgroundColor(ui::Color::whiteColor());

    auto totals = ui::make<ui::View>();
    bar->addSubview(totals);
    bar->setTotalView(totals);

    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(kTextGrey);
    totals->addSubview(label);
    bar->setLeftLabel(label);

    auto cartView = ui::make<ui::View>(kCartArea);
    auto icon = ui::make<ui::ImageView>(kCartIcon);
    icon->setImage(ui::Image::named("MyShoppingCart"));
    icon->setContentMode(ui::ContentMode::ScaleAspectFit);
    cartView->addSubview(icon);
    // The whole icon area answers a tap; the badge above it lets touches through.
    auto area = ui::Button::make(ui::Rect(0, 0, kCartArea.width(), kCartArea.height()));
    // A strong capture would let the bar own itself through its own buttons' actions, so it could
    // never be freed.
    std::weak_ptr<CartBottomBar> weak = bar;
    area->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->leftBtnClickHandler();
    });
    cartView->addSubview(area);
    auto badge = ui::Button::make(kBadge);
    badge->setBackgroundColor(kBadgeRed);
    badge->setCornerRadius(kBadge.height() / 2);
    badge->setBorderWidth(1);
    badge->setBorderColor(ui::Color::whiteColor());
    badge->setClipsToBounds(true);
    badge->setTitleColor(ui::Color::whiteColor());
    badge->titleLabel()->setFont(ui::Font::boldSystemFont(11));
    badge->setUserInteractionEnabled(false);
    cartView->addSubview(badge);
    totals->addSubview(cartView);
    bar->setLeftCartView(cartView);
    bar->setLeftCartCountBtn(badge);

    auto settle = ui::make<ui::View>();
    settle->setBackgroundColor(kAccentOrange);
    bar->addSubview(settle);
    bar->setSettleView(settle);

    auto button = ui::Button::make();
    button->setTitleColor(ui::Color::whiteColor());
    // Pressed, the title turns to white at 70 percent opacity.
    button->setTitleColor(ui::Color::white(1, 0.7), ui::Highlighted);
    button->titleLabel()->setFont(ui::Font::boldSystemFont(16));
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->rightBtnClickHandler();
    });
    settle->addSubview(button);
    bar->setRightBtn(button);

    // The hairline is added last, so it lies over the other views; layout gives it a height of 0.5
    // at the top edge.
    bar->m_topLine = ui::make<ui::View>();
    bar->m_topLine->setBackgroundColor(kHairline);
    bar->m_topLine->setUserInteractionEnabled(false);
    bar->addSubview(bar->m_topLine);
    return bar;
}

void CartBottomBar::layoutSubviews()
{
    ui::View::layoutSubviews();
    auto area = bounds();
    // On a bar narrower than 110, for example 80, the settle area takes all 80; the totals area
    // gets 0 and the label max(0, 0 - 30) = 0.
    double settleWidth = std::min(kSettleWidth, area.width());
    if (m_totalView)
        m_totalView->setFrame(ui::Rect(0, 0, area.width() - settleWidth, area.height()));
    if (m_leftLabel)
        m_leftLabel->setFrame(
            ui::Rect(kSideMargin, 0, std::max(0.0, area.width() - settleWidth - 2 * kSideMargin), area.height()));
    if (m_leftCartView)
        m_leftCartView->setFrame(
            ui::Rect(kSideMargin, (area.height() - kCartArea.height()) / 2, kCartArea.width(), kCartArea.height()));
    if (m_settleView)
        m_settleView->setFrame(ui::Rect(area.width() - settleWidth, 0, settleWidth, area.height()));
    // The frame is relative to the settle view, so the button fills it.
    if (m_rightBtn)
        m_rightBtn->setFrame(ui::Rect(0, 0, settleWidth, area.height()));
    if (m_topLine)
        m_topLine->setFrame(ui::Rect(0, 0, area.width(), 0.5));
}

void CartBottomBar::setTotalCount(int64_t count)
{
    // The count starts at 0, so setting 0 before any other value runs no block.
    if (count == m_totalCount)
        return;
    m_totalCount = count;
    // A copy: the block may hand the bar to another page, replacing itself.
    if (auto block = m_totalCountChangeBlock)
        block(count);
}

void CartBottomBar::setCartBottomType(int64_t type)
{
    // Only type 1 changes what is visible; every other value, stored narrowed to 32 bits, shows
    // the text.
    m_cartType = static_cast<int32_t>(type);
    bool cartIcon = type == 1;
    if (m_leftLabel)
        m_leftLabel->setHidden(cartIcon);
    if (m_leftCartView)
        m_leftCartView->setHidden(!cartIcon);
}

void CartBottomBar::rightBtnClickHandler()
{
    // Copied before the call, as in setTotalCount; an empty block does nothing.
    if (auto block = m_rightBtnClickBlock)
        block();
}

void CartBottomBar::leftBtnClickHandler()
{
    if (auto block = m_leftBtnClickBlock)
        block();
}
