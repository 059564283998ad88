/*
 * Builds and places the detail page's views. buildViews stacks the header sections (carousel,
 * info, styles, service, coupon and special strips, delivery, picture-info button and comment
 * header) as the table's header, and adds the navigation star and the bottom bar. layoutHeader
 * puts the visible sections one under another and sets the header again, so it must run whenever a
 * section is shown or hidden. viewWillLayoutSubviews fits the table above the bottom bar, lays the
 * failure view over the table and pins the bar to the bottom. Each button action holds the page
 * weakly and does nothing once it is gone.
 */
#include "mall/detail/WaresDetailViewController.h"

#include "mall/detail/WaresDetailTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/Window.h"

namespace {

// viewWillLayoutSubviews takes this height off the table and places the bar inside it.
constexpr double kBottomHeight { 50 };
// Shared by the coupon, special-offer and delivery rows.
constexpr double kStripHeight { 50 };
const ui::Color kLineGrey { ui::Color::rgb255(221, 221, 221) };
const ui::Color kTitleGrey { ui::Color::rgb255(131, 131, 131) };
const ui::Color kDark { ui::Color::rgb255(57, 57, 57) };

std::shared_ptr<ui::Label> label(const ui::Rect& frame, double size, const ui::Color& colour, const std::string& text = {})
{
    auto view = ui::make<ui::Label>(frame);
    view->setFont(ui::Font::systemFont(size));
    view->setTextColor(colour);
    view->setText(text);
    return view;
}

// A half-point grey rule across the given width at height y.
std::shared_ptr<ui::View> line(double y, double width)
{
    auto view = ui::make<ui::View>(ui::Rect(0, y, width, 0.5));
    view->setBackgroundColor(kLineGrey);
    return view;
}

// A row with a grey title on the left and a white background.
std::shared_ptr<ui::View> row(double width, double height, const std::string& title)
{
    auto view = ui::make<ui::View>(ui::Rect(0, 0, width, height));
    view->setBackgroundColor(ui::Color::whiteColor());
    view->addSubview(label(ui::Rect(15, 0, 70, height), 14, kTitleGrey, title));
    return view;
}

}

void WaresDetailViewController::buildViews()
{
    auto width = ui::Window::screenSize().width;
    std::weak_ptr<WaresDetailViewController> weak = self();
    // tap turns a member function into a control action. For example,
    // tap(&WaresDetailViewController::clickToDialUp) gives a handler that locks the page and calls
    // clickToDialUp, or does nothing if the page is gone.
    auto tap = [weak](void (WaresDetailViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                (page.get()->*action)();
        };
    };

    // The header starts with zero height; layoutHeader gives it the summed height of its visible
    // sections.
    m_header = ui::make<ui::View>(ui::Rect(0, 0, width, 0));
    m_header->setBackgroundColor(ui::Color::white(243.0 / 255));
    // The carousel's height is 0.75 of the screen width, for example 300 on a 400-point screen. It
    // does not cycle, and choosing a page opens the pictures.
    m_carousel = ui::make<ui::Carousel>(ui::Rect(0, 0, width, width * 0.75));
    m_carousel->setPlaceholderImage(ui::Image::named("AdSlideDefaultImg"));
    m_carousel->setPageContentMode(ui::ContentMode::ScaleAspectFill);
    m_carousel->setAutoScrollInterval(1000);
    m_carousel->setCycles(false);
    m_carousel->onSelectPage = [weak](int) {
        if (auto page = weak.lock())
            page->waresImgBtnClickHandler();
    };
    m_header->addSubview(m_carousel);

    // Each section's y is left at 0 here; layoutHeader places it. The tags 1 to 8 number the
    // header sections.
    auto info = ui::make<ui::View>(ui::Rect(0, 0, width, 150));
    info->setBackgroundColor(ui::Color::whiteColor());
    info->setTag(1);
    m_nameLabel = label(ui::Rect(15, 8, width - 30, 40), 16, kDark);
    m_nameLabel->setNumberOfLines(2);
    info->addSubview(m_nameLabel);
    m_currentPrice = label(ui::Rect(15, 50, width - 140, 24), 16, ui::Color::rgb255(246, 131, 29));
    info->addSubview(m_currentPrice);
    // The old price shares the current price's origin and stays hidden until it is shown.
    m_oldPrice = label(ui::Rect(15, 50, 100, 24), 14, kTitleGrey);
    m_oldPrice->setHidden(true);
    info->addSubview(m_oldPrice);
    m_markView = ui::make<ui::View>(ui::Rect(width - 125, 47, 115, 30));
    info->addSubview(m_markView);
    m_limitBuyTimeLabel = label(ui::Rect(15, 78, width - 30, 20), 13, ui::Color::rgb255(232, 127, 48));
    info->addSubview(m_limitBuyTimeLabel);
    m_brandLabel = label(ui::Rect(15, 102, (width - 30) / 2, 20), 13, kTitleGrey);
    info->addSubview(m_brandLabel);
    m_inventoryLabel = label(ui::Rect(width / 2, 102, (width - 30) / 2, 20), 13, kTitleGrey);
    info->addSubview(m_inventoryLabel);
    m_header->addSubview(info);

    // The styles row holds two lines: the style buttons beside the moved title, then the stock.
    // The row's title label is its first subview, which is why front() moves it.
    auto styles = row(width, 76, "规格");
    styles->setTag(2);
    m_styleView = ui::make<ui::View>(ui::Rect(88, 4, width - 103, 33));
    styles->addSubview(m_styleView);
    styles->subviews().front()->setFrame(ui::Rect(15, 4, 70, 33));
    auto stockTitle = label(ui::Rect(15, 40, 70, 30), 14, kTitleGrey, "库存");
    styles->addSubview(stockTitle);
    // The stock starts at "0", so checkData refuses on stock until the record sets it.
    m_remainCountLabel = label(ui::Rect(88, 40, 120, 30), 14, kDark, "0");
    styles->addSubview(m_remainCountLabel);
    m_header->addSubview(styles);

    auto service = row(width, 40, "服务");
    service->setTag(3);
    m_serviceTagView = ui::make<ui::View>(ui::Rect(88, 5, width - 156, 30));
    service->addSubview(m_serviceTagView);
    m_header->addSubview(service);

    m_couponStrip = row(width, kStripHeight, "优惠");
    m_couponStrip->setTag(4);
    m_couponView = ui::make<ui::View>(ui::Rect(88, 0, width - 101, kStripHeight));
    m_couponStrip->addSubview(m_couponView);
    m_header->addSubview(m_couponStrip);
    m_specialStrip = row(width, kStripHeight, "特价");
    m_specialStrip->setTag(5);
    m_specialStrip->addSubview(
        label(ui::Rect(88, 0, width - 101, kStripHeight), 13, ui::Color::rgb255(245, 164, 37), "每人限购1件特价, 超出按原价计算"));
    // Hidden sections are skipped by layoutHeader, so this strip takes no room until it is shown
    // and the header is laid out again.
    m_specialStrip->setHidden(true);
    m_header->addSubview(m_specialStrip);

    auto delivery = row(width, kStripHeight, "配送");
    delivery->setTag(6);
    m_deliveryView = ui::make<ui::View>(ui::Rect(88, 0, width - 101, kStripHeight));
    delivery->addSubview(m_deliveryView);
    m_header->addSubview(delivery);

    m_picInfoBtn = ui::Button::make(ui::Rect(0, 0, width, 44));
    m_picInfoBtn->setTag(7);
    m_picInfoBtn->setBackgroundColor(ui::Color::whiteColor());
    m_picInfoBtn->setTitle("图文详情");
    m_picInfoBtn->setTitleColor(kDark);
    m_picInfoBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::goodsPicInfoBtnClickHandler));
    m_header->addSubview(m_picInfoBtn);

    // The row's title is empty; m_commentLabel sits in its place and takes the comment header's
    // text.
    auto comments = row(width, 44, "");
    comments->setTag(8);
    m_commentLabel = label(ui::Rect(15, 0, 200, 44), 14, kDark);
    comments->addSubview(m_commentLabel);
    m_commentBtn = ui::Button::make(ui::Rect(width - 100, 0, 90, 44));
    m_commentBtn->setTitle("查看全部");
    m_commentBtn->setTitleColor(kTitleGrey);
    m_commentBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    m_commentBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::goodsCommentBtnClickHandler));
    comments->addSubview(m_commentBtn);
    // At y 43.5 the rule is the last half point of the 44-high row.
    m_commentLine = line(43.5, width);
    comments->addSubview(m_commentLine);
    m_header->addSubview(comments);

    m_storeView = ui::make<ui::View>(ui::Rect(0, 0, width, 100));
    m_storeView->setBackgroundColor(ui::Color::whiteColor());
    m_storeLine = line(0, width);
    m_storeView->addSubview(m_storeLine);
    m_storeName = label(ui::Rect(15, 12, width - 140, 22), 15, kDark);
    m_storeView->addSubview(m_storeName);
    m_storeGoodsCount = label(ui::Rect(15, 38, width - 140, 20), 13, kTitleGrey);
    m_storeView->addSubview(m_storeGoodsCount);
    m_storePhoneBtn = ui::Button::make(ui::Rect(15, 62, width - 140, 30));
    m_storePhoneBtn->setTitleColor(ui::Color::rgb255(76, 173, 218));
    m_storePhoneBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    m_storePhoneBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::clickToDialUp));
    m_storeView->addSubview(m_storePhoneBtn);
    auto storeBtn = ui::Button::make(ui::Rect(width - 110, 30, 95, 32));
    storeBtn->setTitle("进店逛逛");
    storeBtn->setTitleColor(ui::Color::rgb255(246, 131, 29));
    storeBtn->titleLabel()->setFont(ui::Font::systemFont(14));
    storeBtn->setBorderWidth(0.5);
    storeBtn->setBorderColor(ui::Color::rgb255(246, 131, 29));
    storeBtn->setCornerRadius(4);
    storeBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::storeBtnClickHandler));
    m_storeView->addSubview(storeBtn);

    m_table = ui::make<ui::TableView>(ui::Rect(0, 0, width, 0));
    // The page is the table's data source and delegate, and comment cells come from the registered
    // maker.
    m_table->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    m_table->registerCell("WaresDetailTableViewCell", [] { return WaresDetailTableViewCell::make(); });
    m_table->setAllowsSelection(false);
    // The header must be laid out before the table goes in, since layoutHeader is what gives the
    // table its header.
    layoutHeader();
    // The table sits at index 0, under everything; the bottom bar goes in at index 1.
    view()->insertSubview(m_table, 0);

    m_favoriteBtn = ui::Button::make(ui::Rect(width - 50, 0, 44, 44));
    m_favoriteBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::favoriteBtnClickHandler));
    // The star is built before the favourite state is known; displayFavIcon gives it its look from
    // the current state.
    displayFavIcon();
    setNavBarItemRightView(m_favoriteBtn);
    buildBottomBar();
}

void WaresDetailViewController::buildBottomBar()
{
    auto width = ui::Window::screenSize().width;
    std::weak_ptr<WaresDetailViewController> weak = self();
    auto tap = [weak](void (WaresDetailViewController::*action)()) {
        return [weak, action](ui::Control&) {
            if (auto page = weak.lock())
                (page.get()->*action)();
        };
    };
    m_bottomView = ui::make<ui::View>(ui::Rect(0, 0, width, kBottomHeight));
    m_bottomView->setBackgroundColor(ui::Color::whiteColor());
    m_bottomView->addSubview(line(0, width));
    m_cartBtn = ui::Button::make(ui::Rect(10, 3, 60, 44));
    m_cartBtn->setImage(ui::Image::named("MyShoppingCart"));
    m_cartBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::cartBtnClickHandler));
    m_bottomView->addSubview(m_cartBtn);
    // The badge sits at the cart button's top right and takes no touches itself. It stays hidden
    // until updateGoodsCountInCart shows a count.
    m_goodsCountInCartBtn = ui::Button::make(ui::Rect(48, 4, 22, 18));
    m_goodsCountInCartBtn->setBackgroundColor(ui::Color::rgb255(232, 60, 48));
    m_goodsCountInCartBtn->setCornerRadius(9);
    m_goodsCountInCartBtn->setTitleColor(ui::Color::whiteColor());
    m_goodsCountInCartBtn->titleLabel()->setFont(ui::Font::systemFont(11));
    m_goodsCountInCartBtn->setUserInteractionEnabled(false);
    m_goodsCountInCartBtn->setHidden(true);
    m_bottomView->addSubview(m_goodsCountInCartBtn);
    // The two buttons split what lies right of the 80-point cart area. On a 400-point screen each
    // is 160 wide, and "立即购买" starts at x 240.
    double buttonWidth = (width - 80) / 2;
    m_addIntoCartBtn = ui::Button::make(ui::Rect(80, 0, buttonWidth, kBottomHeight));
    m_addIntoCartBtn->setTitle("加入购物车");
    m_addIntoCartBtn->setTitleColor(ui::Color::whiteColor());
    m_addIntoCartBtn->setBackgroundColor(ui::Color::rgb255(245, 164, 37));
    m_addIntoCartBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::addIntoCartBtnClickHandler));
    m_bottomView->addSubview(m_addIntoCartBtn);
    m_buyNowBtn = ui::Button::make(ui::Rect(80 + buttonWidth, 0, buttonWidth, kBottomHeight));
    m_buyNowBtn->setTitle("立即购买");
    m_buyNowBtn->setTitleColor(ui::Color::whiteColor());
    m_buyNowBtn->setBackgroundColor(ui::Color::rgb255(232, 96, 48));
    m_buyNowBtn->addAction(ui::ControlEvent::TouchUpInside, tap(&WaresDetailViewController::buyNowBtnClickHandler));
    m_bottomView->addSubview(m_buyNowBtn);
    view()->insertSubview(m_bottomView, 1);
}

void WaresDetailViewController::layoutHeader()
{
    auto width = ui::Window::screenSize().width;
    double y { 0 };
    // Heights are kept while x and width are reset. Example: carousel 300, info 150, styles 76
    // puts info at 300 (no gap after the carousel), styles at 458, and y ends at 542.
    for (auto& section : m_header->subviews()) {
        if (section->isHidden())
            continue;
        auto frame = section->frame();
        section->setFrame(ui::Rect(0, y, width, frame.height()));
        y += frame.height() + (section == m_carousel ? 0 : 8);
    }
    m_header->setFrame(ui::Rect(0, 0, width, y));
    // Setting the header again makes the table take its new height.
    m_table->setTableHeaderView(m_header);
}

void WaresDetailViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    // Before buildViews has made the table, there is nothing to place.
    if (!m_table)
        return;
    auto bounds = view()->bounds();
    // The table fills the view above the bar; its height is clamped at 0 when the view is shorter
    // than the bar.
    m_table->setFrame(ui::Rect(0, 0, bounds.width(), std::max(0.0, bounds.height() - kBottomHeight)));
    // While the record could not be asked, the failure view covers exactly the table's area.
    if (auto failure = m_record.failureView())
        failure->setFrame(m_table->frame());
    m_bottomView->setFrame(ui::Rect(0, bounds.height() - kBottomHeight, bounds.width(), kBottomHeight));
}
