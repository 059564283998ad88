/*
 * Builds and fills one review row: round avatar, masked name, date, stars, spend and the wrapping
 * review text, above a hairline. heightForText gives the row height from the text alone, so a
 * table can size a row before any cell exists. loadCellData sets the content view to that same
 * height, and layoutSubviews then gives the text whatever height is left.
 */
#include "neighbourhood/business/BusinessUserEvaluateTableViewCell.h"

#include "app/Common.h"
#include "app/NHStarRatingView.h"
#include "neighbourhood/business/SurroundBusinessReviewModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace {

// Half this side is the corner radius, which makes the avatar round.
constexpr double kIconSide { 40 };

std::shared_ptr<ui::Label> label(double size, const ui::Color& color)
{
    auto made = ui::make<ui::Label>();
    made->setFont(ui::Font::systemFont(size));
    made->setTextColor(color);
    return made;
}

}

BusinessUserEvaluateTableViewCell::BusinessUserEvaluateTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "BusinessUserEvaluateTableViewCell")
{
}

std::shared_ptr<BusinessUserEvaluateTableViewCell> BusinessUserEvaluateTableViewCell::make()
{
    // Built in code, so the subviews are made right here through awakeFromNib.
    std::shared_ptr<BusinessUserEvaluateTableViewCell> cell(new BusinessUserEvaluateTableViewCell);
    cell->awakeFromNib();
    return cell;
}

// The text starts at x 55, so this width ends it 15 points from the right edge.
double BusinessUserEvaluateTableViewCell::textWidth() { return ui::Window::screenSize().width - 70; }

// The text is measured within 2000 points of height; its top offset and bottom margin are added,
// and the row is never lower than kCellFixHeight.
double BusinessUserEvaluateTableViewCell::heightForText(const std::string& text)
{
    auto height = Common::labelDemandHeightWithText(
        text, ui::Font::systemFont(kTextFontSize), ui::Size { textWidth(), 2000 });
    auto total = height + kTextOriginY + kTextMarginBottom;
    return total > kCellFixHeight ? total : kCellFixHeight;
}

void BusinessUserEvaluateTableViewCell::awakeFromNib()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto content = contentView();
    m_userIcon = ui::make<ui::ImageView>(ui::Rect(15, 10, kIconSide, kIconSide));
    m_userIcon->setImage(ui::Image::named("DefaultImg"));
    m_userIcon->setCornerRadius(kIconSide / 2);
    m_userIcon->setClipsToBounds(true);
    content->addSubview(m_userIcon);
    m_userName = label(14, ui::Color::rgb255(57, 57, 57));
    content->addSubview(m_userName);
    m_time = label(12, ui::Color::rgb255(150, 150, 150));
    m_time->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_time);
    m_priceLabel = label(12, ui::Color::rgb255(236, 68, 17));
    content->addSubview(m_priceLabel);
    m_startViewBg = ui::make<ui::View>();
    content->addSubview(m_startViewBg);
    m_startView = NHStarRatingView::make(ui::Rect(0, 3, 50, 10));
    m_startView->setIsEdit(false);
    m_startViewBg->addSubview(m_startView);
    m_evaluateLabel = label(kTextFontSize, ui::Color::rgb255(87, 87, 87));
    m_evaluateLabel->setNumberOfLines(0);
    content->addSubview(m_evaluateLabel);
    m_hLine = ui::make<ui::View>();
    m_hLine->setBackgroundColor(ui::Color::rgb255(212, 212, 212));
    content->addSubview(m_hLine);
}

void BusinessUserEvaluateTableViewCell::loadCellData(const SurroundBusinessReviewModel& review)
{
    // Both branches set the image, so every load replaces whatever this cell showed before.
    if (review.filePath && !review.filePath->empty())
        m_userIcon->setImageURL(*review.filePath, ui::Image::named("DefaultImg"));
    else
        m_userIcon->setImageURL("", ui::Image::named("DefaultImg"));
    m_evaluateLabel->setText(review.desc.value_or(""));
    // A score out of five becomes a share: 4 gives 0.8.
    m_startView->setScore(static_cast<float>(review.scoreValue() / 5), false);
    m_userName->setText(SurroundBusinessReviewModel::maskedName(review.submitName));
    m_time->setText(review.submitDate.value_or(""));
    auto spend = review.perConsumption.value_or("");
    // An absent or empty spend shows as "￥0.0".
    m_priceLabel->setText("￥" + (spend.empty() ? std::string("0.0") : spend));
    // Runs after the text is set, because autoResizeCellHeight measures the label's current text.
    contentView()->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, autoResizeCellHeight()));
    setNeedsLayout();
}

double BusinessUserEvaluateTableViewCell::autoResizeCellHeight() const { return heightForText(m_evaluateLabel->text()); }

void BusinessUserEvaluateTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    m_userName->setFrame(ui::Rect(70, 8, bounds.width() - 230, 18));
    m_time->setFrame(ui::Rect(bounds.width() - 160, 8, 145, 18));
    m_startViewBg->setFrame(ui::Rect(70, 24, 50, 16));
    m_priceLabel->setFrame(ui::Rect(130, 24, 100, 16));
    // The text fills the height between its top offset and bottom margin, and never less than
    // zero.
    auto textHeight = bounds.height() - kTextOriginY - kTextMarginBottom;
    m_evaluateLabel->setFrame(ui::Rect(55, kTextOriginY, textWidth(), textHeight > 0 ? textHeight : 0));
    // A half-point line along the bottom edge separates this row from the next.
    m_hLine->setFrame(ui::Rect(0, bounds.height() - 0.5, bounds.width(), 0.5));
}
