/*
 * Builds one item row: an 80-point square picture at the left, with title, price, place and time
 * stacked in the column to its right. loadCellData fills the labels, measures the title against
 * that column's width and asks for the first picture only when it is a web address. layoutSubviews
 * then places the views using the measured title height. The constructor alone creates no
 * subviews, so cells come from make.
 */
#include "neighbourhood/flea/FleaMarketListTableViewCell.h"

#include "app/Common.h"
#include "neighbourhood/flea/FleaCommodityListModel.h"
#include "neighbourhood/flea/FleaMarketText.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double kMargin = 10;
constexpr double kPictureSize = 80;
// A cap well above any title, so the measure returns the full wrapped height; layout limits what
// is shown.
constexpr double kTitleMaxHeight = 2000;
const ui::Color kText = ui::Color::white(57.0 / 255);
const ui::Color kGrey = ui::Color::white(140.0 / 255);
const ui::Color kPrice = ui::Color::rgb255(246, 131, 29);

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

}

FleaMarketListTableViewCell::FleaMarketListTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<FleaMarketListTableViewCell> FleaMarketListTableViewCell::make()
{
    auto cell = std::make_shared<FleaMarketListTableViewCell>(ReuseIdentifier);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_waresImg = ui::make<ui::ImageView>();
    cell->m_waresImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_waresImg->setClipsToBounds(true);
    cell->m_waresImg->setImage(ui::Image::named("DefaultImg"));
    cell->m_waresTitle = makeLabel(15, kText);
    cell->m_waresTitle->setNumberOfLines(0);
    cell->m_waresPrice = makeLabel(15, kPrice);
    cell->m_address = makeLabel(12, kGrey);
    cell->m_publishTime = makeLabel(12, kGrey);
    cell->m_publishTime->setTextAlignment(ui::TextAlignment::Right);
    // The separator is a hairline.
    cell->m_bottomLine = ui::make<ui::View>();
    cell->m_bottomLine->setBackgroundColor(ui::Color::white(220.0 / 255));
    for (auto view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_waresImg, cell->m_waresTitle,
             cell->m_waresPrice, cell->m_address, cell->m_publishTime, cell->m_bottomLine })
        cell->contentView()->addSubview(view);
    return cell;
}

double FleaMarketListTableViewCell::titleWidth() const
{
    double width = contentView()->bounds().width();
    // Before the first layout the content width can be zero, so the screen width is used.
    if (width <= 0)
        width = ui::Window::screenSize().width;
    // Example: a 375-wide row gives 375 - 80 - 30 = 265 for the title.
    return std::max(0.0, width - kPictureSize - 3 * kMargin);
}

void FleaMarketListTableViewCell::loadCellData(const FleaCommodityListModel& ware)
{
    auto title = ware.title.value_or("");
    m_waresTitle->setText(title);
    m_waresTitleHight = Common::labelDemandHeightWithText(
        title, m_waresTitle->font(), ui::Size { titleWidth(), kTitleMaxHeight });
    m_waresPrice->setText("￥" + ware.price.value_or(""));
    m_address->setText(ware.positionName.value_or(""));
    m_publishTime->setText(ware.createTime.value_or(""));

    // Only a web address goes to the loader; anything else leaves the placeholder.
    auto addresses = FleaMarketText::pictureAddresses(ware.picture.value_or(""));
    auto entries = FleaMarketText::pictureEntries(ware.picture.value_or(""));
    // Cleared first so a reused cell keeps no address from its previous item.
    m_pictureAddress.clear();
    // The first entry is shown only if it is also the first web address. With "a.jpg" first, the
    // placeholder stays even when a later entry is a web address.
    if (!entries.empty() && !addresses.empty() && addresses.front() == entries.front()) {
        m_pictureAddress = entries.front();
        m_waresImg->setImageURL(m_pictureAddress, ui::Image::named("DefaultImg"));
    } else {
        // Setting the placeholder again keeps a reused cell from showing its previous item's
        // picture.
        m_waresImg->setImage(ui::Image::named("DefaultImg"));
    }
    // The new title height takes effect at the next layout.
    setNeedsLayout();
}

void FleaMarketListTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double left = kMargin + kPictureSize + kMargin;
    double width = std::max(0.0, bounds.width() - left - kMargin);
    m_waresImg->setFrame(ui::Rect(kMargin, kMargin, kPictureSize, kPictureSize));
    // Two lines at most fit above the price.
    double titleHeight = std::min(m_waresTitleHight, 40.0);
    m_waresTitle->setFrame(ui::Rect(left, kMargin, width, titleHeight));
    // The price starts 2 below the tallest title. Place and time start at 74 and end at 90, inside
    // the 100-high row.
    m_waresPrice->setFrame(ui::Rect(left, kMargin + 42, width, 18));
    // Place takes the left 45% of the column and time the right 55%, so they never overlap.
    m_address->setFrame(ui::Rect(left, kMargin + 64, width * 0.45, 16));
    m_publishTime->setFrame(ui::Rect(left + width * 0.45, kMargin + 64, width * 0.55, 16));
    // The line starts at the left margin and runs to the right edge, along the row's bottom.
    m_bottomLine->setFrame(ui::Rect(kMargin, bounds.height() - 0.5, bounds.width() - kMargin, 0.5));
}
