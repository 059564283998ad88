/*
 * Builds and fills one nearby-seller row. make creates the row and then builds its subviews, and
 * loadCellData fills them from a business record. A tap on the call button reaches toCallHotLine,
 * which runs the block the owner set for that row. layoutSubviews derives every frame from the
 * row's bounds, so the picture stays square at any row height.
 */
#include "mall/stores/SurroundChoiceTableViewCell.h"

#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "app/SurroundBusinessModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

SurroundChoiceTableViewCell::SurroundChoiceTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "SurroundChoiceTableViewCell")
{
}

std::shared_ptr<SurroundChoiceTableViewCell> SurroundChoiceTableViewCell::make()
{
    // The row must be owned by a shared_ptr before awakeFromNib, because that step calls
    // shared_from_this to capture the row in the button action.
    std::shared_ptr<SurroundChoiceTableViewCell> cell(new SurroundChoiceTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void SurroundChoiceTableViewCell::awakeFromNib()
{
    auto content = contentView();
    m_businessImg = ui::make<ui::ImageView>();
    m_businessImg->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_businessImg->setClipsToBounds(true);
    content->addSubview(m_businessImg);
    m_businessNameLabel = ui::make<ui::Label>();
    m_businessNameLabel->setFont(ui::Font::systemFont(15));
    m_businessNameLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    content->addSubview(m_businessNameLabel);
    m_starView = NHStarRatingView::make(ui::Rect(0, 0, 80, 14));
    content->addSubview(m_starView);
    m_labelView = ui::make<ui::View>();
    content->addSubview(m_labelView);
    m_amountLabel = ui::make<ui::Label>();
    m_amountLabel->setFont(ui::Font::systemFont(12));
    m_amountLabel->setTextColor(ui::Color::rgb255(236, 68, 17));
    content->addSubview(m_amountLabel);
    m_distanceLabel = ui::make<ui::Label>();
    m_distanceLabel->setFont(ui::Font::systemFont(12));
    m_distanceLabel->setTextColor(ui::Color::rgb255(131, 131, 131));
    m_distanceLabel->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_distanceLabel);
    m_callButton = ui::Button::make();
    m_callButton->setTitle("电话");
    m_callButton->setTitleColor(ui::Color::rgb255(236, 68, 17));
    // The action holds the row weakly. The row owns the button and the button owns its action, so
    // a strong capture would keep the row alive for good; once the row is gone the tap does
    // nothing.
    std::weak_ptr<SurroundChoiceTableViewCell> weak
        = std::static_pointer_cast<SurroundChoiceTableViewCell>(shared_from_this());
    m_callButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto cell = weak.lock())
            cell->toCallHotLine();
    });
    content->addSubview(m_callButton);
}

void SurroundChoiceTableViewCell::loadCellData(const SurroundBusinessModel& business)
{
    // The stars only show the score here and take no taps.
    m_starView->setIsEdit(false);
    m_businessImg->setImageURL(Common::setCorrectURL(business.firstPicture()), ui::Image::named("DefaultImg"));
    m_starView->setScore(static_cast<float>(business.scoreValue() / 5), true);
    m_businessNameLabel->setText(business.businessName.value_or(""));
    auto spend = business.perConsumption.value_or("");
    // A missing or empty spend per person shows 无记录; otherwise the amount gets a ￥ in front.
    m_amountLabel->setText(spend.empty() ? "无记录" : "￥" + spend);
    m_distanceLabel->setText(business.distance.value_or(""));
}

void SurroundChoiceTableViewCell::toCallHotLine()
{
    // Without a block set, the tap does nothing.
    if (dialHotLineBlock)
        dialHotLineBlock();
}

void SurroundChoiceTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // With the 77-point row and a content width of 375, the picture is 61 by 61 and the text
    // column starts at x 79, 236 wide. That leaves 60 points on the right for the call button,
    // which is 50 by 40 and centred vertically at y 18.5.
    double side = bounds.height() - 16;
    double left = side + 18;
    double width = bounds.width() - left - 60;
    m_businessImg->setFrame(ui::Rect(10, 8, side, side));
    m_businessNameLabel->setFrame(ui::Rect(left, 8, width, 20));
    m_starView->setFrame(ui::Rect(left, 31, 80, 14));
    m_labelView->setFrame(ui::Rect(left + 85, 31, width - 85, 14));
    m_amountLabel->setFrame(ui::Rect(left, 50, width / 2, 18));
    m_distanceLabel->setFrame(ui::Rect(left + width / 2, 50, width / 2, 18));
    m_callButton->setFrame(ui::Rect(bounds.width() - 55, (bounds.height() - 40) / 2, 50, 40));
}
