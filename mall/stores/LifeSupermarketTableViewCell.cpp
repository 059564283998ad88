/*
 * Builds and fills a supermarket row. make has a shared_ptr own the cell before awakeFromNib
 * creates the picture, three labels and a call button. loadCellData puts one SurroundBusinessModel
 * into those views, and a tap on the call button passes the cell to its delegate through
 * clickCallMe.
 */
#include "mall/stores/LifeSupermarketTableViewCell.h"

#include "app/Common.h"
#include "app/SurroundBusinessModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

LifeSupermarketTableViewCell::LifeSupermarketTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "LifeSupermarketTableViewCell")
{
}

std::shared_ptr<LifeSupermarketTableViewCell> LifeSupermarketTableViewCell::make()
{
    // The shared_ptr must own the cell before awakeFromNib runs, because awakeFromNib takes
    // shared_from_this to make the button's weak pointer.
    std::shared_ptr<LifeSupermarketTableViewCell> cell(new LifeSupermarketTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void LifeSupermarketTableViewCell::awakeFromNib()
{
    auto content = contentView();
    m_marketPicUrl = ui::make<ui::ImageView>();
    m_marketPicUrl->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_marketPicUrl->setClipsToBounds(true);
    content->addSubview(m_marketPicUrl);
    m_marketName = ui::make<ui::Label>();
    m_marketName->setFont(ui::Font::systemFont(15));
    m_marketName->setTextColor(ui::Color::rgb255(57, 57, 57));
    content->addSubview(m_marketName);
    m_address = ui::make<ui::Label>();
    m_address->setFont(ui::Font::systemFont(12));
    m_address->setTextColor(ui::Color::rgb255(131, 131, 131));
    content->addSubview(m_address);
    m_distance = ui::make<ui::Label>();
    m_distance->setFont(ui::Font::systemFont(12));
    m_distance->setTextColor(ui::Color::rgb255(131, 131, 131));
    content->addSubview(m_distance);
    m_callMe = ui::Button::make();
    m_callMe->setImage(ui::Image::named("PhoneIcon"));
    m_callMe->setTitle("电话");
    m_callMe->setTitleColor(ui::Color::rgb255(236, 68, 17));
    // Weak, so the button's action, which the cell owns through its button, does not keep the cell
    // alive.
    std::weak_ptr<LifeSupermarketTableViewCell> weak
        = std::static_pointer_cast<LifeSupermarketTableViewCell>(shared_from_this());
    m_callMe->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto cell = weak.lock())
            cell->clickCallMe();
    });
    content->addSubview(m_callMe);
}

void LifeSupermarketTableViewCell::loadCellData(const SurroundBusinessModel& market)
{
    // Missing text fields are shown as empty; the picture is the model's first one, with a
    // placeholder until it loads.
    m_marketPicUrl->setImageURL(Common::setCorrectURL(market.firstPicture()), ui::Image::named("DefaultImg"));
    m_marketName->setText(market.businessName.value_or(""));
    m_address->setText(market.address.value_or(""));
    m_distance->setText(market.distance.value_or(""));
}

void LifeSupermarketTableViewCell::clickCallMe()
{
    // Held for the call: the delegate may reload the table, which recycles this row.
    auto self = shared_from_this();
    // If the delegate is gone or was never set, the tap does nothing.
    if (auto delegate = m_delegate.lock())
        delegate->marketCell(*this);
}

void LifeSupermarketTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // In an 85-point row on a 375-point screen, the picture is 65 square at (10,10), the labels
    // start at x 85 and are 200 wide, and the call button is 75 by 40 at (290, 22.5).
    double side = bounds.height() - 20;
    double left = side + 20;
    // The call button takes its icon and its title side by side, whole.
    double width = bounds.width() - left - 90;
    m_marketPicUrl->setFrame(ui::Rect(10, 10, side, side));
    m_marketName->setFrame(ui::Rect(left, 10, width, 22));
    m_address->setFrame(ui::Rect(left, 34, width, 18));
    m_distance->setFrame(ui::Rect(left, 54, width, 18));
    m_callMe->setFrame(ui::Rect(bounds.width() - 85, (bounds.height() - 40) / 2, 75, 40));
}
