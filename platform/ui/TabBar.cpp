/*
 * Lays out one TabBarButton per item in equal-width columns and refreshes each from its item at
 * every layout pass. setItems drops null items, grows or trims the button list to match, and lays
 * out at once. layoutSubviews gives each button its frame and calls show with the selection and
 * the bar's title colours. Each button's tap carries its own index back through onItemTapped. The
 * index accessors reach a button's parts by casting, which holds because m_buttons only ever
 * receives TabBarButtons.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

    const Color defaultBarColor = Color::rgb255(247, 247, 247);
    const Color hairlineColor = Color::rgb(0, 0, 0, 0.3);
    const Color badgeColor = Color::rgb255(255, 59, 48);

    constexpr double titleTop = 35;
    constexpr double titleHeight = 12;
    constexpr double badgeHeight = 18;

    class TabBarButton final : public Control {
    public:
        TabBarButton()
            : m_title(make<Label>())
            , m_badge(make<Label>())
        {
            m_title->setFont(Font::systemFont(10));
            m_title->setTextAlignment(TextAlignment::Center);
            m_badge->setFont(Font::systemFont(13));
            m_badge->setTextColor(Color::whiteColor());
            m_badge->setTextAlignment(TextAlignment::Center);
            m_badge->setBackgroundColor(badgeColor);
            m_badge->setCornerRadius(badgeHeight / 2);
            m_badge->setClipsToBounds(true);
            // The badge stays hidden until show finds a badge value.
            m_badge->setHidden(true);
        }

        // Subviews go in once the button is owned by a shared pointer, which their back pointers need.
        void assemble()
        {
            addSubview(m_title);
            addSubview(m_badge);
        }

        const char* className() const override { return "TabBarButton"; }

        std::shared_ptr<Label> titleLabel() const { return m_title; }
        std::shared_ptr<Label> badgeLabel() const { return m_badge; }
        const Image& image() const { return m_image; }

        void show(const TabBarItem& item, bool selected, const Color& normalColor, const Color& selectedColor)
        {
            // An item's own title colours win over the bar's; the selected image is used only when
            // the item is selected and that image is not empty.
            setSelected(selected);
            m_title->setText(item.title);
            m_title->setTextColor(
                selected ? item.selectedTitleColor.value_or(selectedColor) : item.titleColor.value_or(normalColor));
            Image shown = selected && !item.selectedImage.isEmpty() ? item.selectedImage : item.image;
            // Redraws only when the picture actually changes.
            if (!(shown == m_image)) {
                m_image = shown;
                setNeedsDisplay();
            }
            m_badge->setText(item.badgeValue);
            m_badge->setHidden(item.badgeValue.empty());
            placeSubviews();
        }

        void layoutSubviews() override
        {
            placeSubviews();
            Control::layoutSubviews();
        }

        void draw(GraphicsContext& context) override
        {
            if (!m_image.isEmpty())
                context.drawImage(m_image, imageRect());
        }

    private:
        Rect imageRect() const
        {
            auto size = m_image.size();
            // Centres the image in the 35 points above the title, never closer than 2 points to
            // the top.
            double y = std::max(2.0, (titleTop - size.height) / 2);
            return { (bounds().width() - size.width) / 2, y, size.width, size.height };
        }

        void placeSubviews()
        {
            double width = bounds().width();
            m_title->setFrame(Rect(0, titleTop, width, titleHeight));
            // The badge is its text width plus 10, and at least 18 wide so a single digit makes a
            // circle. It starts 6 points left of the image's right edge, or 6 right of centre for
            // narrow images; a 30-point image in a 64-point button puts it at x 41.
            double badgeWidth = std::max(badgeHeight, std::ceil(m_badge->sizeThatFits({}).width) + 10);
            double x = width / 2 + std::max(6.0, m_image.size().width / 2 - 6);
            m_badge->setFrame(Rect(x, 2, badgeWidth, badgeHeight));
        }

        std::shared_ptr<Label> m_title;
        std::shared_ptr<Label> m_badge;
        Image m_image;
    };

    TabBarButton* buttonOf(const std::shared_ptr<Control>& control)
    {
        return static_cast<TabBarButton*>(control.get());
    }

}

TabBar::TabBar(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(defaultBarColor);
}

TabBar::~TabBar() = default;

void TabBar::setItems(std::vector<std::shared_ptr<const TabBarItem>> items)
{
    // Null items are dropped, so every button index matches a real item.
    std::erase(items, nullptr);
    m_items = std::move(items);
    rebuildButtons();
    setNeedsLayout();
    // Lays out immediately so the buttons show the new items before this returns.
    layoutIfNeeded();
    setNeedsDisplay();
}

void TabBar::setSelectedIndex(size_t index)
{
    // The index is not checked against the item count; an index past the end leaves every button
    // unselected.
    m_selectedIndex = index;
    setNeedsLayout();
    layoutIfNeeded();
}

void TabBar::setBackgroundImage(const Image& image)
{
    m_backgroundImage = image;
    setNeedsDisplay();
}

void TabBar::setBarTintColor(std::optional<Color> color)
{
    m_barTintColor = color;
    // An empty colour restores the default grey.
    setBackgroundColor(color.value_or(defaultBarColor));
}

void TabBar::setTintColor(const Color& color)
{
    m_tintColor = color;
    setNeedsLayout();
}

void TabBar::setUnselectedItemTintColor(const Color& color)
{
    m_unselectedTintColor = color;
    setNeedsLayout();
}

std::shared_ptr<Control> TabBar::itemButton(size_t index) const
{
    return index < m_buttons.size() ? m_buttons[index] : nullptr;
}

std::shared_ptr<Label> TabBar::titleLabel(size_t index) const
{
    return index < m_buttons.size() ? buttonOf(m_buttons[index])->titleLabel() : nullptr;
}

std::shared_ptr<Label> TabBar::badgeLabel(size_t index) const
{
    return index < m_buttons.size() ? buttonOf(m_buttons[index])->badgeLabel() : nullptr;
}

Image TabBar::displayedImage(size_t index) const
{
    return index < m_buttons.size() ? buttonOf(m_buttons[index])->image() : Image();
}

void TabBar::rebuildButtons()
{
    // Existing buttons are kept so their captured indices stay right; only surplus buttons at the
    // end go.
    while (m_buttons.size() > m_items.size()) {
        m_buttons.back()->removeFromSuperview();
        m_buttons.pop_back();
    }
    while (m_buttons.size() < m_items.size()) {
        auto button = make<TabBarButton>();
        button->assemble();
        size_t index = m_buttons.size();
        // The bar is captured weakly so a button never keeps it alive.
        button->addAction(ControlEvent::TouchUpInside, [weak = weak_from_this(), index](Control&) {
            auto bar = std::static_pointer_cast<TabBar>(weak.lock());
            if (bar && bar->onItemTapped)
                bar->onItemTapped(index);
        });
        addSubview(button);
        m_buttons.push_back(std::move(button));
    }
}

void TabBar::layoutSubviews()
{
    // Four items in a 320-point bar give 80-point buttons; with no items the width is 0.
    double width = m_items.empty() ? 0 : bounds().width() / static_cast<double>(m_items.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto* button = buttonOf(m_buttons[i]);
        button->setFrame(Rect(width * static_cast<double>(i), 0, width, bounds().height()));
        // m_items[i] is valid because rebuildButtons leaves exactly one button per item.
        button->show(*m_items[i], i == m_selectedIndex, m_unselectedTintColor, m_tintColor);
    }
    View::layoutSubviews();
}

void TabBar::draw(GraphicsContext& context)
{
    auto rect = bounds();
    if (!m_backgroundImage.isEmpty())
        context.drawImage(m_backgroundImage, Rect(0, 0, rect.width(), rect.height()));
    // The half-point hairline along the top edge is drawn over any background image.
    context.fillRect(Rect(0, 0, rect.width(), 0.5), hairlineColor);
}

}
