#pragma once

#include "platform/ui/AttributedString.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class Control;
class Label;
struct NavigationItem;

// The bar at the top of a navigation controller: 64 points, of which the top 20 lie under the status bar.
// It shows the top screen's navigation item in the 44 points below: the title (or title view) centred,
// custom item views on the left and right, and a back button when there is a screen to go back to.
//
// Item views keep their own size and are centred vertically in the 44 points. Left views run from
// x = 8 rightwards (8 apart), right views from 8 before the right edge leftwards, the first one outermost;
// their own frame origins are ignored, as on the platform. The title stays centred on the bar unless that
// would overlap an item, then it moves aside and is shortened to fit between them.
class NavigationBar : public View {
public:
    static constexpr double contentHeight = 44;
    static constexpr double itemMargin = 8;
    static constexpr double itemSpacing = 8;

    explicit NavigationBar(const Rect& frame = {});
    ~NavigationBar() override;

    const char* className() const override { return "NavigationBar"; }

    // The back button was tapped (the navigation controller pops).
    std::function<void()> onBackButton;

    const Image& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const Image& image);
    std::optional<Color> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<Color> color);
    // The back button's colour.
    Color tintColor() const { return m_tintColor; }
    void setTintColor(const Color& color);
    // Font and colour of the title; absent ones are bold 17 and black.
    const TextAttributes& titleTextAttributes() const { return m_titleTextAttributes; }
    void setTitleTextAttributes(const TextAttributes& attributes);

    // The item on show and the one below it (null when there is nothing to go back to). The bar reads them
    // again at every layout pass, and holds them (with their screens) while they are set.
    void setItems(std::shared_ptr<const NavigationItem> topItem, std::shared_ptr<const NavigationItem> backItem);
    const NavigationItem* topItem() const { return m_topItem.get(); }

    std::shared_ptr<Label> titleLabel() const { return m_titleLabel; }
    // The 44-point area below the status bar, for views a screen puts on the bar itself at frames of its
    // own (in bar-content coordinates). It lies above the title and items and takes no touches of its own.
    std::shared_ptr<View> contentView();
    // Null while no back button shows.
    std::shared_ptr<Control> backButton() const;

    void layoutSubviews() override;
    void draw(GraphicsContext&) override;

private:
    void installItemViews();

    std::shared_ptr<const NavigationItem> m_topItem;
    std::shared_ptr<const NavigationItem> m_backItem;
    Image m_backgroundImage;
    std::optional<Color> m_barTintColor;
    Color m_tintColor { Color::tint() };
    TextAttributes m_titleTextAttributes;
    std::shared_ptr<Label> m_titleLabel;
    std::shared_ptr<Control> m_backButton;
    std::shared_ptr<View> m_contentView;
    // The item views this bar put in; views the app adds to the bar itself are left alone.
    std::vector<std::shared_ptr<View>> m_installed;
};

}
