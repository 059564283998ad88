/*
 * Shows one service line of a service order: a picture with the name beside it, or, with no
 * picture, only the name moved into the picture's place; the count sits at the right. make builds
 * and adds every subview, and the constructor is private, so every cell comes from make.
 * setCellText decides which name label shows and loads the picture only when there is a path.
 * Pictures are loaded through Common::setCorrectURL, with "DefaultImg" shown until they arrive.
 */
#include "orders/PersonalCenterMyOrderServiceDetailCell.h"

#include "app/Common.h"
#include "orders/records/ServiceOrderModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

PersonalCenterMyOrderServiceDetailCell::PersonalCenterMyOrderServiceDetailCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, ReuseIdentifier)
{
}

std::shared_ptr<PersonalCenterMyOrderServiceDetailCell> PersonalCenterMyOrderServiceDetailCell::make()
{
    // make_shared cannot reach the private constructor, so the cell is made with new inside the
    // class.
    std::shared_ptr<PersonalCenterMyOrderServiceDetailCell> cell(new PersonalCenterMyOrderServiceDetailCell);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(ui::Color::whiteColor());
    cell->m_icon = ui::make<ui::ImageView>();
    cell->m_icon->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_icon->setClipsToBounds(true);
    cell->m_line = ui::make<ui::View>();
    cell->m_line->setBackgroundColor(ui::Color::white(212.0 / 255));
    auto nameLabel = [] {
        auto label = ui::make<ui::Label>();
        label->setFont(ui::Font::systemFont(14));
        label->setTextColor(ui::Color::rgb255(57, 57, 57));
        label->setNumberOfLines(2);
        return label;
    };
    cell->m_service = nameLabel();
    cell->m_service1 = nameLabel();
    // m_service1 is the no-picture name label; it starts hidden and setCellText swaps it with
    // m_service.
    cell->m_service1->setHidden(true);
    cell->m_num = ui::make<ui::Label>();
    cell->m_num->setFont(ui::Font::systemFont(13));
    cell->m_num->setTextColor(ui::Color::rgb255(125, 125, 125));
    auto content = cell->contentView();
    content->addSubview(cell->m_icon);
    content->addSubview(cell->m_line);
    content->addSubview(cell->m_service);
    content->addSubview(cell->m_service1);
    content->addSubview(cell->m_num);
    return cell;
}

void PersonalCenterMyOrderServiceDetailCell::loadPicture(const std::string& picturePath)
{
    m_icon->setImageURL(Common::setCorrectURL(picturePath), ui::Image::named("DefaultImg"));
}

void PersonalCenterMyOrderServiceDetailCell::setCellText(
    const std::string& picturePath, const std::string& name, const std::string& count)
{
    // Both name labels get the text and visibility is set each call, so a reused cell switches
    // correctly between the pictured and unpictured forms.
    bool pictured = !picturePath.empty();
    m_icon->setHidden(!pictured);
    m_line->setHidden(!pictured);
    m_service->setHidden(!pictured);
    m_service1->setHidden(pictured);
    m_service->setText(name);
    m_service1->setText(name);
    m_num->setText("数量:" + count);
    if (pictured)
        loadPicture(picturePath);
}

// Loads only the record's picture (none when filePath is absent); the labels and which name label
// shows stay as the last setCellText left them.
void PersonalCenterMyOrderServiceDetailCell::setCell(const ServiceOrderModel& order)
{
    loadPicture(order.orderBase.filePath.value_or(""));
}

void PersonalCenterMyOrderServiceDetailCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_icon->setFrame(ui::Rect(10, 7.5, 60, 60));
    m_line->setFrame(ui::Rect(0, bounds.height() - 0.5, width, 0.5));
    // The pictured name spans x 80 to width − 90 and the unpictured one spans x 10 to width − 90,
    // so both stop where the count label begins.
    m_service->setFrame(ui::Rect(80, 8, std::max(0.0, width - 170), 40));
    m_service1->setFrame(ui::Rect(10, 8, std::max(0.0, width - 100), 40));
    m_num->setFrame(ui::Rect(width - 90, 25, 80, 20));
}
