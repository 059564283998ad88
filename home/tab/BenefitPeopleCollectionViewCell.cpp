/*
 * Builds, fills and lays out the home page's benefit tiles. awakeFromNib creates three
 * text-and-icon areas and an empty flash-sale area, then one button per tile, tagged 1 to 4, and
 * five hairlines. The buttons are added after the areas, so they lie over them and take the taps,
 * which selectFunctionAreaHandler forwards as the tag. loadCellDataForGroupon replaces the
 * flash-sale button's background with a downloaded picture and tracks the one pending load by its
 * ticket and URL. layoutSubviews gives the mall the left half and splits the right half into goods
 * above, with flea market and flash sale side by side below.
 */
#include "home/tab/BenefitPeopleCollectionViewCell.h"

#include "app/Common.h"
#include "platform/net/ImageLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

constexpr double kLine { 0.5 };
const ui::Color kLineColour { ui::Color::white(221.0 / 255) };

}

std::shared_ptr<BenefitPeopleCollectionViewCell> BenefitPeopleCollectionViewCell::make()
{
    std::shared_ptr<BenefitPeopleCollectionViewCell> cell(new BenefitPeopleCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

BenefitPeopleCollectionViewCell::~BenefitPeopleCollectionViewCell()
{
    // A ticket of 0 means no load is pending; any other ticket is cancelled when the cell goes
    // away.
    if (m_limitBuyTicket)
        net::ImageLoader::shared().cancel(m_limitBuyTicket);
}

std::shared_ptr<ui::View> BenefitPeopleCollectionViewCell::makeArea(
    const std::string& title, const std::string& subtitle, const std::string& icon)
{
    auto area = ui::make<ui::View>();
    area->setBackgroundColor(ui::Color::whiteColor());
    auto titleLabel = ui::make<ui::Label>(ui::Rect(12, 12, 140, 22));
    titleLabel->setText(title);
    titleLabel->setFont(ui::Font::boldSystemFont(16));
    titleLabel->setTextColor(ui::Color::white(51.0 / 255));
    // Tags 1, 2 and 3 mark the title, subtitle and icon inside the area so layoutSubviews can find
    // them with viewWithTag; they are separate from the button tags.
    titleLabel->setTag(1);
    area->addSubview(titleLabel);
    auto subtitleLabel = ui::make<ui::Label>(ui::Rect(12, 36, 140, 18));
    subtitleLabel->setText(subtitle);
    subtitleLabel->setFont(ui::Font::systemFont(12));
    subtitleLabel->setTextColor(ui::Color::white(140.0 / 255));
    subtitleLabel->setTag(2);
    area->addSubview(subtitleLabel);
    auto iconView = ui::make<ui::ImageView>();
    iconView->setImage(ui::Image::named(icon));
    iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    iconView->setTag(3);
    area->addSubview(iconView);
    // The area is added to the content view here, so the order of the makeArea calls is the
    // stacking order of the areas.
    contentView()->addSubview(area);
    return area;
}

std::shared_ptr<ui::Button> BenefitPeopleCollectionViewCell::makeButton(int tag)
{
    auto button = ui::Button::make();
    button->setTag(tag);
    std::weak_ptr<BenefitPeopleCollectionViewCell> weak
        = std::static_pointer_cast<BenefitPeopleCollectionViewCell>(shared_from_this());
    // The button reaches the cell through a weak pointer, so it never keeps the cell alive.
    button->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control& sender) {
        if (auto self = weak.lock())
            self->selectFunctionAreaHandler(sender);
    });
    contentView()->addSubview(button);
    return button;
}

std::shared_ptr<ui::ImageView> BenefitPeopleCollectionViewCell::makeLine()
{
    auto line = ui::make<ui::ImageView>();
    line->setBackgroundColor(kLineColour);
    contentView()->addSubview(line);
    return line;
}

void BenefitPeopleCollectionViewCell::awakeFromNib()
{
    contentView()->setBackgroundColor(ui::Color::white(243.0 / 255));
    m_benefitView = makeArea("精品推荐", "品质好物 一站购齐", "BenefitMallImg");
    m_groupBuyView = makeArea("今日特惠", "邻里都在买", "BenefitGoodsImg");
    m_fleaMarketView = makeArea("跳蚤市场", "闲置换新", "BenefitFleaImg");
    m_limitBuyView = ui::make<ui::View>();
    contentView()->addSubview(m_limitBuyView);

    m_benefitBtn = makeButton(MallTag);
    m_grouponBtn = makeButton(GoodsTag);
    m_fleaMarketBtn = makeButton(FleaMarketTag);
    m_limitBuyBtn = makeButton(LimitBuyTag);
    // Unlike the other tiles, whose artwork sits in their areas, the flash-sale tile shows its
    // look through the button's own background images.
    m_limitBuyBtn->setBackgroundImage(ui::Image::named("LimitBuyBgNor"), ui::Normal);
    m_limitBuyBtn->setBackgroundImage(ui::Image::named("LimitBuyBgPre"), ui::Highlighted);

    m_vLine1 = makeLine();
    m_vLine2 = makeLine();
    m_hLine1 = makeLine();
    m_topLine = makeLine();
    m_bottomLine = makeLine();
}

std::shared_ptr<ui::Button> BenefitPeopleCollectionViewCell::button(int tag) const
{
    switch (tag) {
    case MallTag:
        return m_benefitBtn;
    case GoodsTag:
        return m_grouponBtn;
    case FleaMarketTag:
        return m_fleaMarketBtn;
    case LimitBuyTag:
        return m_limitBuyBtn;
    default:
        return nullptr;
    }
}

void BenefitPeopleCollectionViewCell::loadCellDataForGroupon(
    const std::optional<AdImgSlideInfo>&, const std::optional<AdImgSlideInfo>& limitBuy)
{
    // An absent slide and an empty picture path both give an empty URL, which stands for the
    // built-in artwork.
    auto url = limitBuy && !limitBuy->picPath.empty() ? Common::setCorrectURL(limitBuy->picPath) : std::string();
    // The same URL as last time, including empty twice in a row, keeps the current picture and any
    // load already pending.
    if (url == m_limitBuyURL)
        return;
    m_limitBuyURL = url;
    // Only one load is pending at a time: an older one is cancelled before a new one starts.
    if (m_limitBuyTicket) {
        net::ImageLoader::shared().cancel(m_limitBuyTicket);
        m_limitBuyTicket = 0;
    }
    // The default artwork goes back first, so the previous slide's picture is not shown while the
    // new one loads or after it fails.
    m_limitBuyBtn->setBackgroundImage(ui::Image::named("LimitBuyBgNor"), ui::Normal);
    m_limitBuyBtn->setBackgroundImage(ui::Image::named("LimitBuyBgPre"), ui::Highlighted);
    if (url.empty())
        return;
    std::weak_ptr<BenefitPeopleCollectionViewCell> weak
        = std::static_pointer_cast<BenefitPeopleCollectionViewCell>(shared_from_this());
    m_limitBuyTicket = net::ImageLoader::shared().load(
        url,
        [weak, url](const ui::Image& image) {
            auto self = weak.lock();
            // A reply for a URL the cell no longer wants is dropped, which covers a late callback
            // after the cell has been given another slide.
            if (!self || self->m_limitBuyURL != url)
                return;
            self->m_limitBuyTicket = 0;
            // An empty image leaves the default artwork in place.
            if (image.isEmpty())
                return;
            self->m_limitBuyBtn->setBackgroundImage(image, ui::Normal);
            self->m_limitBuyBtn->setBackgroundImage(image, ui::Highlighted);
        },
        net::ImageLoader::Caching::MemoryAndDisk,
        // The picture is the button's background, stretched over it.
        [weak] {
            // The picture is requested at the size the button will draw it, or at an empty size
            // once the cell is gone.
            auto self = weak.lock();
            return self ? ui::ImageView::drawnPixels(self->m_limitBuyBtn->bounds().size, ui::ContentMode::ScaleToFill)
                        : ui::Size();
        });
}

void BenefitPeopleCollectionViewCell::selectFunctionAreaHandler(ui::Control& sender)
{
    // The sender's tag, 1 to 4, tells the owner which tile was tapped.
    if (selectFunctionAreaBlock)
        selectFunctionAreaBlock(sender.tag());
}

void BenefitPeopleCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto size = contentView()->bounds().size;
    // Example: a 375 by 220 content view gives top 20, height 200, half 187.5, quarter 93.75 and
    // rows of 100. The mall is 187.5 by 200, goods 187.5 by 100, and the flea market and flash
    // sale are 93.75 by 100 each.
    double top = kTopGap;
    double height = size.height - top;
    double half = size.width / 2;
    double quarter = size.width / 4;
    double rowHeight = height / 2;
    ui::Rect mall(0, top, half, height);
    ui::Rect goods(half, top, half, rowHeight);
    ui::Rect flea(half, top + rowHeight, quarter, rowHeight);
    // The flash-sale width is whatever remains after half and quarter, so the tile always ends at
    // the right edge.
    ui::Rect limit(half + quarter, top + rowHeight, size.width - half - quarter, rowHeight);
    m_benefitView->setFrame(mall);
    m_groupBuyView->setFrame(goods);
    m_fleaMarketView->setFrame(flea);
    m_limitBuyView->setFrame(limit);
    m_benefitBtn->setFrame(mall);
    m_grouponBtn->setFrame(goods);
    m_fleaMarketBtn->setFrame(flea);
    m_limitBuyBtn->setFrame(limit);

    // Puts the area's icon in its bottom-right corner, 10 in from the right and 8 up from the
    // bottom; an area without a tag-3 view is left as it is.
    auto placeIcon = [](ui::View& area, double side) {
        auto bounds = area.bounds().size;
        if (auto icon = area.viewWithTag(3))
            icon->setFrame(ui::Rect(bounds.width - side - 10, bounds.height - side - 8, side, side));
    };
    // In the 375 example the mall icon is min(187.5, 200) × 0.55 ≈ 103, the goods icon 60 and the
    // flea-market icon 42.
    placeIcon(*m_benefitView, std::min(half, height) * 0.55);
    placeIcon(*m_groupBuyView, rowHeight * 0.6);
    placeIcon(*m_fleaMarketView, rowHeight * 0.42);
    // The flea-market subtitle hides when its tile is narrower than 100, as in the 375 example
    // where the quarter is 93.75.
    if (auto subtitle = m_fleaMarketView->viewWithTag(2))
        subtitle->setHidden(quarter < 100);

    // The lines trace the tile borders: one vertical line between the halves, one between the two
    // lower right tiles, one horizontal line across the right half, and one each along the top and
    // bottom.
    m_vLine1->setFrame(ui::Rect(half, top, kLine, height));
    m_vLine2->setFrame(ui::Rect(half + quarter, top + rowHeight, kLine, rowHeight));
    m_hLine1->setFrame(ui::Rect(half, top + rowHeight, half, kLine));
    m_topLine->setFrame(ui::Rect(0, top, size.width, kLine));
    m_bottomLine->setFrame(ui::Rect(0, size.height - kLine, size.width, kLine));
}
