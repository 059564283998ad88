/*
 * Builds the search hint cell: a wrapping grey hint on the left and a blue, right-aligned submit
 * label on the right. Both labels use the same small font, chosen by screen size. make() creates
 * the labels, and layoutSubviews() gives each of them the full content height.
 */
#include "account/pickers/QCPSearchHintCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace {

constexpr double kSubmitWidth = 60;

}

QCPSearchHintCell::QCPSearchHintCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

double QCPSearchHintCell::fontSize()
{
    auto size = ui::Window::screenSize();
    // Only a screen of exactly 375 by 667 points gets 11-point text; every other size gets 9.
    return size.width == 375 && size.height == 667 ? 11 : 9;
}

std::shared_ptr<QCPSearchHintCell> QCPSearchHintCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<QCPSearchHintCell>(reuseIdentifier);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    auto font = ui::Font::systemFont(fontSize());

    cell->m_hintLabel = ui::make<ui::Label>();
    cell->m_hintLabel->setFont(font);
    cell->m_hintLabel->setTextColor(ui::Color::white(0.4));
    cell->m_hintLabel->setTextAlignment(ui::TextAlignment::Left);
    cell->m_hintLabel->setNumberOfLines(0);
    cell->m_hintLabel->setText("请提供所在项目信息，我们立即联系物业为您开通");
    cell->contentView()->addSubview(cell->m_hintLabel);

    cell->m_submitLabel = ui::make<ui::Label>();
    cell->m_submitLabel->setFont(font);
    cell->m_submitLabel->setTextColor(ui::Color::rgb255(69, 76, 244));
    cell->m_submitLabel->setTextAlignment(ui::TextAlignment::Right);
    cell->m_submitLabel->setText("我要提交");
    cell->contentView()->addSubview(cell->m_submitLabel);
    return cell;
}

void QCPSearchHintCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    // A cell made without make() has no labels to place.
    if (!m_hintLabel)
        return;
    auto bounds = contentView()->bounds();
    // At width 375 the submit label covers x 300 to 360 and the hint covers 15 to 290, leaving a
    // 10-point gap between them.
    m_submitLabel->setFrame(ui::Rect(bounds.width() - kSubmitWidth - 15, 0, kSubmitWidth, bounds.height()));
    m_hintLabel->setFrame(ui::Rect(15, 0, std::max(0.0, bounds.width() - kSubmitWidth - 40), bounds.height()));
}
