/*
 * A question row that folds and unfolds: a 43-point header with the question, a down or up arrow
 * and a divider, and below it an answer panel hidden while folded. showDetail and hideDetail swap
 * the arrows and the panel, then autoResizeFrame resizes the content view. layoutSubviews gives
 * the answer whatever height the bounds leave below the header. The static unfoldedHeight is the
 * same measure the controller uses to size the item.
 */
#include "home/service/CustomerServiceCenterCollectionMsgViewCell.h"

#include "app/Common.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

std::shared_ptr<CustomerServiceCenterCollectionMsgViewCell> CustomerServiceCenterCollectionMsgViewCell::make()
{
    std::shared_ptr<CustomerServiceCenterCollectionMsgViewCell> cell(new CustomerServiceCenterCollectionMsgViewCell);
    // The subviews are created here once, before the cell is handed out.
    cell->awakeFromNib();
    return cell;
}

void CustomerServiceCenterCollectionMsgViewCell::awakeFromNib()
{
    setBackgroundColor(ui::Color::whiteColor());
    setClipsToBounds(true);
    auto content = contentView();
    m_label = ui::make<ui::Label>();
    m_label->setFont(ui::Font::systemFont(15));
    m_label->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_imgNor = ui::make<ui::ImageView>();
    m_imgNor->setImage(ui::Image::named("ArrowDownImg"));
    m_imgSel = ui::make<ui::ImageView>();
    m_imgSel->setImage(ui::Image::named("ArrowUpImg"));
    // The cell starts folded: the down arrow shows, and the up arrow and the answer are hidden.
    m_imgSel->setHidden(true);
    m_line = ui::make<ui::View>();
    m_line->setBackgroundColor(ui::Color::rgb255(220, 220, 220));
    m_detailView = ui::make<ui::View>();
    m_detailView->setBackgroundColor(ui::Color::white(248.0 / 255));
    m_detail = ui::make<ui::Label>();
    m_detail->setFont(ui::Font::systemFont(AnswerFontSize));
    m_detail->setTextColor(ui::Color::gray());
    m_detail->setNumberOfLines(0);
    m_detail->setLineBreakMode(ui::LineBreakMode::WordWrap);
    m_detailView->addSubview(m_detail);
    m_detailView->setHidden(true);
    // The answer label sits inside m_detailView, so hiding that one view hides the answer.
    for (auto& part : std::vector<std::shared_ptr<ui::View>> { m_label, m_imgNor, m_imgSel, m_line, m_detailView })
        content->addSubview(part);
}

double CustomerServiceCenterCollectionMsgViewCell::unfoldedHeight(const std::string& answer, double screenWidth)
{
    // Measures with the answer label's font at the screen width minus 20, matching the label's
    // 10-point margins, capped at 2000 tall. For example, an answer measuring 60 gives 103.
    return Common::labelDemandHeightWithText(
               answer, ui::Font::systemFont(AnswerFontSize), ui::Size { std::max(0.0, screenWidth - 20), 2000 })
        + FoldedHeight;
}

void CustomerServiceCenterCollectionMsgViewCell::setCell(const std::string& question, const std::string& answer)
{
    m_label->setText(question);
    m_detail->setText(answer);
}

void CustomerServiceCenterCollectionMsgViewCell::showDetail()
{
    m_detailView->setHidden(false);
    m_imgNor->setHidden(true);
    m_imgSel->setHidden(false);
    autoResizeFrame();
}

void CustomerServiceCenterCollectionMsgViewCell::hideDetail()
{
    m_detailView->setHidden(true);
    m_imgNor->setHidden(false);
    m_imgSel->setHidden(true);
    autoResizeFrame();
}

void CustomerServiceCenterCollectionMsgViewCell::autoResizeFrame()
{
    double width = ui::Window::screenSize().width;
    // Folding hides the answer's view, not the label, so both states measure the full height; the item
    // size decides what shows.
    double height = m_detail->isHidden() ? FoldedHeight : unfoldedHeight(m_detail->text(), width);
    // Only the width and height change; the content view keeps its origin.
    auto frame = contentView()->frame();
    contentView()->setFrame(ui::Rect(frame.x(), frame.y(), width, height));
}

// Reports the content view's height as autoResizeFrame last set it.
double CustomerServiceCenterCollectionMsgViewCell::getCellHeight() const { return contentView()->frame().height(); }

void CustomerServiceCenterCollectionMsgViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    double width = bounds().width();
    // The question leaves 50 points on the right for the arrow. For example, width 375 gives a
    // 325-wide label and an arrow at x 345, y 15.5.
    m_label->setFrame(ui::Rect(10, 0, std::max(0.0, width - 50), FoldedHeight));
    m_imgNor->setFrame(ui::Rect(std::max(0.0, width - 30), (FoldedHeight - 12) / 2, 12, 12));
    m_imgSel->setFrame(m_imgNor->frame());
    m_line->setFrame(ui::Rect(0, FoldedHeight - 0.5, width, 0.5));
    // The answer panel fills whatever lies below the header, which is zero when the cell is 43
    // tall.
    double answerHeight = std::max(0.0, bounds().height() - FoldedHeight);
    m_detailView->setFrame(ui::Rect(0, FoldedHeight, width, answerHeight));
    m_detail->setFrame(ui::Rect(10, 0, std::max(0.0, width - 20), answerHeight));
}
