#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Control;
class Label;
struct TabBarItem;

// The bar at the bottom of a tab bar controller, 49 points high, with one button per item side by side:
// the image (or the selected image) above the title, and a red badge by the image when the item has one.
class TabBar : public View {
public:
    static constexpr double height = 49;

    explicit TabBar(const Rect& frame = {});
    ~TabBar() override;

    const char* className() const override { return "TabBar"; }

    // An item's button was tapped.
    std::function<void(size_t index)> onItemTapped;

    // The items shown; the bar reads them again at every layout pass, and holds them (with their screens).
    void setItems(std::vector<std::shared_ptr<const TabBarItem>> items);
    size_t itemCount() const { return m_items.size(); }
    size_t selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(size_t index);

    const Image& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const Image& image);
    std::optional<Color> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color> color);
    // Title colours where the item sets none.
    Color tintColor() const { return m_tintColor; }
    void setTintColor(const Color& color);
    Color unselectedItemTintColor() const { return m_unselectedTintColor; }
    void setUnselectedItemTintColor(const Color& color);

    // The parts of one item's button, for tests and the painter (null past the end).
    std::shared_ptr<Control> itemButton(size_t index) const;
    std::shared_ptr<Label> titleLabel(size_t index) const;
    std::shared_ptr<Label> badgeLabel(size_t index) const;
    // The picture the item shows now: its selected image when selected (if it has one), else its image.
    Image displayedImage(size_t index) const;

    void layoutSubviews() override;
    void draw(GraphicsContext&) override;

private:
    void rebuildButtons();

    std::vector<std::shared_ptr<const TabBarItem>> m_items;
    std::vector<std::shared_ptr<Control>> m_buttons;
    size_t m_selectedIndex { 0 };
    Image m_backgroundImage;
    std::optional<Color> m_barTintColor;
    Color m_tintColor { Color::tint() };
    Color m_unselectedTintColor { Color::rgb255(146, 146, 146) };
};

}
