/*
 * Lays out a navigation bar from the top and back navigation items on each layout pass.
 * installItemViews makes the bar's subviews match what the item asks for: left and right views,
 * the title label or title view, and a lazily built back button. layoutSubviews then places them
 * in the bottom contentHeight points. Left items, or the back button, set leftEnd and right items
 * set rightStart; the title is centred on the bar and clamped between the two. An optional
 * pass-through content view is kept on top.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ui {

namespace {

    const Color defaultBarColor = Color::rgb255(247, 247, 247);
    const Color hairlineColor = Color::rgb(0, 0, 0, 0.3);

    // A chevron and the back title, in the bar's tint; dimmed while pressed, as on the platform.
    class BackButton final : public Control {
    public:
        static constexpr double chevronWidth = 13;
        static constexpr double titleGap = 6;

        // Starts 44 wide; the bar later sizes it with sizeThatFits.
        BackButton()
            : Control(Rect(0, 0, 44, NavigationBar::contentHeight))
            , m_label(make<Label>())
        {
            m_label->setFont(Font::systemFont(17));
        }

        // The title goes in once the button is owned by a shared pointer, which its back pointer needs.
        void assemble() { addSubview(m_label); }

        const char* className() const override { return "BackButton"; }

        void setTitle(const std::string& title)
        {
            m_label->setText(title);
            setNeedsLayout();
        }

        void setTint(const Color& color)
        {
            m_tint = color;
            m_label->setTextColor(color);
            setNeedsDisplay();
        }

        Size sizeThatFits(Size) const override
        {
            // Rounded up so the label is never narrower than its text. A title measuring 35.2
            // gives 36, so the button is 13 + 6 + 36 = 55 by 44.
            double titleWidth = std::ceil(m_label->sizeThatFits({}).width);
            return { chevronWidth + titleGap + titleWidth, NavigationBar::contentHeight };
        }

        void layoutSubviews() override
        {
            double titleWidth = std::ceil(m_label->sizeThatFits({}).width);
            m_label->setFrame(Rect(chevronWidth + titleGap, 0, titleWidth, bounds().height()));
            Control::layoutSubviews();
        }

        void draw(GraphicsContext& context) override
        {
            double mid = bounds().height() / 2;
            Color color = isHighlighted() ? m_tint.withAlpha(0.2) : m_tint;
            // The chevron is two 3-point strokes meeting at x = 2 on the vertical middle, each
            // ending 10 points above or below it.
            context.drawLine({ chevronWidth - 2, mid - 10 }, { 2, mid }, color, 3);
            context.drawLine({ 2, mid }, { chevronWidth - 2, mid + 10 }, color, 3);
        }

    protected:
        void stateDidChange() override
        {
            // The label fades with the chevron's 0.2 alpha, so the whole button dims while
            // pressed.
            m_label->setAlpha(isHighlighted() ? 0.2 : 1);
            Control::stateDidChange();
        }

    private:
        std::shared_ptr<Label> m_label;
        Color m_tint { Color::tint() };
    };

    std::vector<std::shared_ptr<View>> itemViews(
        const std::shared_ptr<View>& single, const std::vector<std::shared_ptr<View>>& many)
    {
        std::vector<std::shared_ptr<View>> views;
        // A non-empty list wins over the single view, with null entries dropped. A list holding
        // only nulls therefore yields nothing, even when the single view is set.
        if (!many.empty())
            std::copy_if(
                many.begin(), many.end(), std::back_inserter(views), [](const auto& view) { return view != nullptr; });
        else if (single)
            views.push_back(single);
        return views;
    }

}

NavigationBar::NavigationBar(const Rect& frame)
    : View(frame)
    , m_titleLabel(make<Label>())
{
    setBackgroundColor(defaultBarColor);
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    m_titleLabel->setFont(Font::boldSystemFont(17));
}

NavigationBar::~NavigationBar() = default;

namespace {

// Passes touches through to what lies under it unless one of its subviews is hit.
class PassThroughView : public View {
public:
    const char* className() const override { return "NavigationBarContent"; }
    std::shared_ptr<View> hitTest(Point point) override
    {
        auto hit = View::hitTest(point);
        // Touches that land on the content view itself pass through; only its subviews take them.
        return hit.get() == this ? nullptr : hit;
    }
};

}

std::shared_ptr<View> NavigationBar::contentView()
{
    if (!m_contentView) {
        m_contentView = make<PassThroughView>();
        addSubview(m_contentView);
        // Layout sets the content view's frame and raises it above the items.
        setNeedsLayout();
    }
    return m_contentView;
}

void NavigationBar::setBackgroundImage(const Image& image)
{
    m_backgroundImage = image;
    setNeedsDisplay();
}

void NavigationBar::setBarTintColor(std::optional<Color> color)
{
    m_barTintColor = color;
    // Passing nullopt goes back to the default bar colour.
    setBackgroundColor(color.value_or(defaultBarColor));
}

void NavigationBar::setTintColor(const Color& color)
{
    m_tintColor = color;
    // A back button built later takes m_tintColor when it is created.
    if (auto* back = dynamic_cast<BackButton*>(m_backButton.get()))
        back->setTint(color);
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes)
{
    m_titleTextAttributes = attributes;
    setNeedsLayout();
    setNeedsDisplay();
}

void NavigationBar::setItems(
    std::shared_ptr<const NavigationItem> topItem, std::shared_ptr<const NavigationItem> backItem)
{
    m_topItem = std::move(topItem);
    m_backItem = std::move(backItem);
    setNeedsLayout();
    // Lays out at once, so the new item's views are installed and placed before this call returns.
    layoutIfNeeded();
    setNeedsDisplay();
}

std::shared_ptr<Control> NavigationBar::backButton() const
{
    // The button object is kept across items but is only reported while installed in this bar.
    if (m_backButton && m_backButton->superview().get() == this)
        return m_backButton;
    return nullptr;
}

// Puts in the views the item asks for now and takes out those it no longer does.
void NavigationBar::installItemViews()
{
    std::vector<std::shared_ptr<View>> wanted;
    if (m_topItem) {
        auto left = itemViews(m_topItem->leftView, m_topItem->leftViews);
        auto right = itemViews(m_topItem->rightView, m_topItem->rightViews);
        wanted.insert(wanted.end(), left.begin(), left.end());
        wanted.insert(wanted.end(), right.begin(), right.end());
        wanted.push_back(m_topItem->titleView ? m_topItem->titleView : m_titleLabel);
        // The back button shows only when there is a back item, no left views, and the item does
        // not hide it.
        if (m_backItem && left.empty() && !m_topItem->hidesBackButton) {
            if (!m_backButton) {
                auto back = make<BackButton>();
                back->assemble();
                back->setTint(m_tintColor);
                // The capture is weak, so the button held by the bar does not keep the bar alive.
                back->addAction(ControlEvent::TouchUpInside, [weak = weak_from_this()](Control&) {
                    auto bar = std::static_pointer_cast<NavigationBar>(weak.lock());
                    if (bar && bar->onBackButton)
                        bar->onBackButton();
                });
                m_backButton = back;
            }
            wanted.push_back(m_backButton);
        }
    }
    for (auto& view : m_installed) {
        // Only views this bar installed and still holds are removed; a view that has since moved
        // to another parent is left there.
        if (std::find(wanted.begin(), wanted.end(), view) == wanted.end() && view->superview().get() == this)
            view->removeFromSuperview();
    }
    for (auto& view : wanted) {
        if (view->superview().get() != this)
            addSubview(view);
    }
    m_installed = std::move(wanted);
}

void NavigationBar::layoutSubviews()
{
    installItemViews();
    double width = bounds().width();
    // For the 64-point bar this gives 20, the status-bar strip above the content area.
    double top = std::max(0.0, bounds().height() - contentHeight);
    auto centred = [&](const std::shared_ptr<View>& view, double x) {
        auto size = view->frame().size;
        view->setFrame(Rect(x, top + (contentHeight - size.height) / 2, size.width, size.height));
    };

    double leftEnd = 0;
    double rightStart = width;
    if (m_topItem) {
        double x = itemMargin;
        auto left = itemViews(m_topItem->leftView, m_topItem->leftViews);
        for (auto& view : left) {
            centred(view, x);
            // Example: from x = 8, a 30-wide view ends at 38, so the next starts at 46, and
            // leftEnd becomes 46.
            x += view->frame().width() + itemSpacing;
        }
        if (!left.empty())
            leftEnd = x;
        if (auto back = backButton()) {
            auto* button = static_cast<BackButton*>(back.get());
            button->setTitle(m_backItem->backTitle);
            auto size = button->sizeThatFits({});
            button->setFrame(Rect(itemMargin, top, size.width, size.height));
            button->layoutIfNeeded();
            // A 55-wide back button gives leftEnd = 8 + 55 + 8 = 71.
            leftEnd = itemMargin + size.width + itemSpacing;
        }

        x = width - itemMargin;
        auto right = itemViews(m_topItem->rightView, m_topItem->rightViews);
        for (auto& view : right) {
            // Right views are placed from the edge inwards. On a 375 bar a 30-wide view goes at
            // 337, and rightStart becomes 329.
            x -= view->frame().width();
            centred(view, x);
            x -= itemSpacing;
        }
        if (!right.empty())
            rightStart = x;
    }

    auto placeTitle = [&](const std::shared_ptr<View>& view, double titleWidth, double height) {
        // The title is first narrowed to the free gap between leftEnd and rightStart, then centred
        // and pushed aside. With width 375, a 200-wide title, leftEnd 120 and rightStart 329, the
        // centred x of 87.5 becomes 120 and the title ends at 320.
        titleWidth = std::max(0.0, std::min(titleWidth, rightStart - leftEnd));
        double x = (width - titleWidth) / 2;
        if (x < leftEnd)
            x = leftEnd;
        if (x + titleWidth > rightStart)
            x = rightStart - titleWidth;
        view->setFrame(Rect(x, top + (contentHeight - height) / 2, titleWidth, height));
    };
    if (m_topItem && m_topItem->titleView) {
        auto size = m_topItem->titleView->frame().size;
        placeTitle(m_topItem->titleView, size.width, size.height);
    } else {
        m_titleLabel->setText(m_topItem ? m_topItem->title : std::string());
        m_titleLabel->setFont(m_titleTextAttributes.font.value_or(Font::boldSystemFont(17)));
        m_titleLabel->setTextColor(m_titleTextAttributes.color.value_or(Color::black()));
        // The label takes the full content height; only its width comes from the text.
        placeTitle(m_titleLabel, std::ceil(m_titleLabel->sizeThatFits({}).width), contentHeight);
    }
    if (m_contentView) {
        m_contentView->setFrame(Rect(0, top, width, contentHeight));
        // Raised on every pass so item views added since then stay below it.
        bringSubviewToFront(m_contentView.get());
    }
    View::layoutSubviews();
}

void NavigationBar::draw(GraphicsContext& context)
{
    auto rect = bounds();
    if (!m_backgroundImage.isEmpty()) {
        context.drawImage(m_backgroundImage, Rect(0, 0, rect.width(), rect.height()));
        return;
    }
    // A background image replaces the bottom 0.5-point hairline.
    context.fillRect(Rect(0, rect.height() - 0.5, rect.width(), 0.5), hairlineColor);
}

}
