/*
 * Builds one row of the visitor pass form and switches it between two faces. The constructor adds
 * every subview at once: the title, a grey right-aligned text, a right-aligned input with its
 * placeholder, the arrow and a bottom hairline. loadCellData then shows either the input or the
 * text with its arrow, and layoutSubviews places them all from the content view's size each time
 * it runs.
 */
#include "access/visitors/VisitorPassportViewControllerTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

VisitorPassportViewControllerTableViewCell::VisitorPassportViewControllerTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
    // Every subview starts with an empty frame; only layoutSubviews gives them their sizes.
    auto content = contentView();
    m_title = ui::make<ui::Label>(ui::Rect {});
    m_title->setFont(ui::Font::systemFont(15));
    content->addSubview(m_title);
    m_text = ui::make<ui::Label>(ui::Rect {});
    m_text->setFont(ui::Font::systemFont(14));
    m_text->setTextColor(ui::Color::gray());
    m_text->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_text);
    m_input = ui::make<ui::TextField>(ui::Rect {});
    m_input->setTextAlignment(ui::TextAlignment::Right);
    m_input->setPlaceholder("请输入");
    // The input stays hidden until loadCellData is given a single text.
    m_input->setHidden(true);
    content->addSubview(m_input);
    m_rightImg = ui::make<ui::ImageView>(ui::Rect {});
    m_rightImg->setImage(ui::Image::named("GreyRightArrowImg"));
    content->addSubview(m_rightImg);
    m_vCellLine = ui::make<ui::View>(ui::Rect {});
    m_vCellLine->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    content->addSubview(m_vCellLine);
}

void VisitorPassportViewControllerTableViewCell::loadCellData(
    const std::vector<std::string>& texts, std::weak_ptr<ui::TextFieldDelegate> delegate)
{
    if (texts.empty())
        return;
    m_title->setText(texts[0]);
    // Exactly one text makes an input row; from a third text on, the rest are ignored.
    bool isInput = texts.size() == 1;
    // An input row leaves the text label holding whatever it showed before, hidden behind the
    // input.
    if (!isInput)
        m_text->setText(texts[1]);
    m_input->setHidden(!isInput);
    m_text->setHidden(isInput);
    m_rightImg->setHidden(isInput);
    // The delegate is set for both faces, so a hint row's hidden input gets it as well.
    m_input->setDelegate(std::move(delegate));
}

void VisitorPassportViewControllerTableViewCell::setContextText(const std::string& text) { m_text->setText(text); }

std::string VisitorPassportViewControllerTableViewCell::getInputText() const { return m_input->text(); }

void VisitorPassportViewControllerTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto size = contentView()->bounds().size;
    m_title->setFrame({ 15, 0, 90, size.height });
    // With a 375-wide row the text runs from x 105 for 238 points to 343, leaving room for the
    // arrow at 348, 8 wide; the input, with no arrow beside it, runs 255 points to 360.
    m_text->setFrame({ 105, 0, size.width - 105 - 32, size.height });
    m_input->setFrame({ 105, 0, size.width - 105 - 15, size.height });
    // A 50-high row puts the 14-high arrow at y 18, centred.
    m_rightImg->setFrame({ size.width - 27, (size.height - 14) / 2, 8, 14 });
    // A half-point hairline on the row's bottom edge, from under the title to the right edge.
    m_vCellLine->setFrame({ 15, size.height - 0.5, size.width - 15, 0.5 });
}
