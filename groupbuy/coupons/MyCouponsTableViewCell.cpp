/*
 * Builds and fills the ticket rows of the tickets list. make creates a background image, a grey
 * hairline and three labels once. loadCellData sets the position text, the ticket number and the
 * state name, and picks the card picture for a middle or a last ticket. layoutSubviews sets fixed
 * columns from the content width.
 */
#include "groupbuy/coupons/MyCouponsTableViewCell.h"

#include "orders/records/GrouponTicket.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

MyCouponsTableViewCell::MyCouponsTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<MyCouponsTableViewCell> MyCouponsTableViewCell::make()
{
    auto cell = std::make_shared<MyCouponsTableViewCell>();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::clear());
    cell->m_bgImg = ui::make<ui::ImageView>();
    cell->m_buttomLine = ui::make<ui::View>();
    cell->m_buttomLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    // Makes a label with the given size, colour and alignment: the id and the number are dark and
    // left-aligned, the state orange and right-aligned.
    auto label = [](double size, const ui::Color& colour, ui::TextAlignment alignment) {
        auto made = ui::make<ui::Label>();
        made->setFont(ui::Font::systemFont(size));
        made->setTextColor(colour);
        made->setTextAlignment(alignment);
        return made;
    };
    cell->m_ticketId = label(14, ui::Color::rgb255(57, 57, 57), ui::TextAlignment::Left);
    cell->m_ticketNo = label(14, ui::Color::rgb255(57, 57, 57), ui::TextAlignment::Left);
    cell->m_state = label(14, ui::Color::rgb255(227, 92, 21), ui::TextAlignment::Right);
    // The order of addition sets the stacking: the background image goes first, so the labels and
    // the line draw above it.
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_bgImg, cell->m_buttomLine,
             cell->m_ticketId, cell->m_ticketNo, cell->m_state })
        cell->contentView()->addSubview(view);
    return cell;
}

void MyCouponsTableViewCell::loadCellData(const ticketModel& ticket, int64_t index, bool isButtom)
{
    m_ticketId->setText("团购券" + std::to_string(index));
    // An absent ticket number shows as empty text.
    m_ticketNo->setText(ticket.ticketNo.value_or(""));
    // The last ticket takes the bottom card picture and hides the hairline, since nothing follows
    // it inside the card; a middle ticket keeps the line as a divider.
    m_bgImgName = isButtom ? "MyCouponListButtom" : "MyCouponListMid";
    m_bgImg->setImage(ui::Image::named(m_bgImgName));
    m_buttomLine->setHidden(isButtom);
    m_state->setText(ticketModel::statusName(ticket.ticketStatus));
}

void MyCouponsTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_bgImg->setFrame(ui::Rect(10, 0, width - 20, bounds.height()));
    m_ticketId->setFrame(ui::Rect(25, 0, 80, bounds.height()));
    m_ticketNo->setFrame(ui::Rect(105, 0, width - 200, bounds.height()));
    m_state->setFrame(ui::Rect(width - 95, 0, 70, bounds.height()));
    m_buttomLine->setFrame(ui::Rect(20, bounds.height() - 0.5, width - 40, 0.5));
}
