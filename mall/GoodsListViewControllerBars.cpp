/*
 * Builds the two bars of the mall front page: the navigation bar's right view, with the category
 * button, the cart button and its count badge, and the search bar with its kind chooser and kind
 * pop-up. Every action captures a weak pointer to the page and does nothing once the page is gone,
 * so the controls never keep the page alive. All frames come from the screen width when the bars
 * are built, not from the view's later bounds.
 */
#include "mall/GoodsListViewController.h"

#include "app/Common.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// Text colour of the kind label.
const ui::Color kGreyText { ui::Color::rgb255(120, 120, 120) };

}

void GoodsListViewController::buildRightNavView()
{
    auto width = ui::Window::screenSize().width;
    std::weak_ptr<GoodsListViewController> weak = self();
    // A 60-point view placed 75 points from the right edge, holding two 30-point buttons side by
    // side.
    m_rightNavView = ui::make<ui::View>(ui::Rect(width - 75, 7, 60, 30));
    auto category = ui::Button::make(ui::Rect(0, 0, 30, 30));
    category->setImage(ui::Image::named("MallCategoryImg"));
    category->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->catagoryBtnClickHandler();
    });
    m_rightNavView->addSubview(category);
    auto cart = ui::Button::make(ui::Rect(30, 0, 30, 30));
    cart->setImage(ui::Image::named("MyShoppingCart"));
    cart->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->cartBtnClickHandler();
    });
    m_rightNavView->addSubview(cart);
    // The badge sits over the cart button's top-right corner: the cart spans x 30 to 60 and the
    // badge spans 46 to 64, starting 2 points above. A radius of 8 on a 16-point height gives it a
    // pill shape.
    m_countInCart = ui::Button::make(ui::Rect(46, -2, 18, 16));
    m_countInCart->setBackgroundColor(ui::Color::rgb255(232, 60, 48));
    m_countInCart->setCornerRadius(8);
    m_countInCart->setTitleColor(ui::Color::whiteColor());
    m_countInCart->titleLabel()->setFont(ui::Font::systemFont(10));
    // Touches pass through the badge to the cart button beneath it.
    m_countInCart->setUserInteractionEnabled(false);
    m_countInCart->setHidden(true);
    m_rightNavView->addSubview(m_countInCart);
    setNavBarItemRightView(m_rightNavView);
}

void GoodsListViewController::buildSearchBar()
{
    auto width = ui::Window::screenSize().width;
    std::weak_ptr<GoodsListViewController> weak = self();
    auto bar = ui::make<ui::View>(ui::Rect(0, 0, width, kSearchHeight));
    bar->setBackgroundColor(ui::Color::whiteColor());
    // The border leaves 70 points on the right for the search button, which spans width − 56 to
    // width − 10.
    m_searchBorderView = ui::make<ui::View>(ui::Rect(10, 7, width - 70, 30));
    m_searchBorderView->setBorderWidth(0.5);
    m_searchBorderView->setBorderColor(ui::Color::rgb255(211, 209, 210));
    m_searchBorderView->setCornerRadius(4);
    bar->addSubview(m_searchBorderView);
    // The kind button and the kind label share one 56 × 30 frame. The label is added later, so it
    // lies on top, but it takes no touches, so taps still reach the button.
    auto kind = ui::Button::make(ui::Rect(0, 0, 56, 30));
    kind->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchTypeBtnClickHandler();
    });
    m_searchBorderView->addSubview(kind);
    m_searchTypeLabel = ui::make<ui::Label>(ui::Rect(0, 0, 56, 30));
    m_searchTypeLabel->setText("商品 ▾");
    m_searchTypeLabel->setFont(ui::Font::systemFont(13));
    m_searchTypeLabel->setTextColor(kGreyText);
    m_searchTypeLabel->setTextAlignment(ui::TextAlignment::Center);
    m_searchTypeLabel->setUserInteractionEnabled(false);
    m_searchBorderView->addSubview(m_searchTypeLabel);
    // The field starts 2 points past the kind area and ends at width − 74. That leaves 4 points
    // inside the border, whose own width is width − 70.
    m_searchTextField = ui::make<ui::TextField>(ui::Rect(58, 0, width - 132, 30));
    m_searchTextField->setPlaceholder("搜索商品");
    m_searchTextField->setFont(ui::Font::systemFont(13));
    m_searchTextField->setReturnKeyType(ui::ReturnKeyType::Search);
    m_searchTextField->setDelegate(std::static_pointer_cast<ui::TextFieldDelegate>(self()));
    m_searchBorderView->addSubview(m_searchTextField);
    auto search = ui::Button::make(ui::Rect(width - 56, 7, 46, 30));
    search->setTitle("搜索");
    search->setTitleColor(ui::Color::rgb255(246, 131, 29));
    search->titleLabel()->setFont(ui::Font::systemFont(14));
    search->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchBtnClickHandler();
    });
    bar->addSubview(search);
    // A half-point hairline along the bar's bottom edge.
    m_bottomLine = ui::make<ui::View>(ui::Rect(0, kSearchHeight - 0.5, width, 0.5));
    m_bottomLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    bar->addSubview(m_bottomLine);
    // The bar is added before the backdrop and the pop-up, so both of them cover it.
    view()->addSubview(bar);

    // The kind pop-up over a dimmed page; a tap beside it closes it.
    m_searchTypeBgView = ui::make<ui::Button>();
    m_searchTypeBgView->setBackgroundColor(ui::Color::rgb(0, 0, 0, 0.2));
    // This cast holds because the backdrop was made as a Button, even though it is kept as a View.
    static_cast<ui::Button&>(*m_searchTypeBgView).addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->searchTypeSelect(0);
    });
    view()->addSubview(m_searchTypeBgView);
    // The pop-up overlaps the bar's bottom by 4 points, and its height of 96 is three rows of 32.
    m_searchTypeView = ui::make<ui::View>(ui::Rect(10, kSearchHeight - 4, 80, 96));
    m_searchTypeView->setBackgroundColor(ui::Color::whiteColor());
    m_searchTypeView->setCornerRadius(4);
    const char* const kinds[] { "商品", "商家", "分类" };
    for (int i = 0; i < 3; ++i) {
        auto button = ui::Button::make(ui::Rect(0, i * 32, 80, 32));
        button->setTitle(kinds[i]);
        button->setTitleColor(ui::Color::rgb255(57, 57, 57));
        button->titleLabel()->setFont(ui::Font::systemFont(13));
        // Tags 1001, 1002 and 1003 follow the order of kinds[] and are what searchTypeSelect
        // receives.
        button->setTag(1001 + i);
        button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& control) {
            if (auto page = weak.lock())
                page->searchTypeSelect(control.tag());
        });
        m_searchTypeView->addSubview(button);
    }
    // Cancelling the pop-up dismisses it the same way a tap on the backdrop does.
    m_searchTypeView->setCancelAction([weak] {
        if (auto page = weak.lock())
            page->searchTypeSelect(0);
    });
    // Added last, so it sits above the dimmed backdrop.
    view()->addSubview(m_searchTypeView);
}
