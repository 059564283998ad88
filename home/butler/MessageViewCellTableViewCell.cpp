/*
 * Draws one notice as a card. awakeFromNib builds the subviews once, setMessageModelData fills
 * them and picks the card's measurements by kind of notice, and layoutSubviews places everything
 * from those measurements. The data step must run before layout, which reads the title height, the
 * description heights and whether the check row is hidden.
 */
#include "home/butler/MessageViewCellTableViewCell.h"

#include "app/AppConfig.h"
#include "app/Common.h"
#include "home/butler/MessageModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>

namespace {

// Inset of the card in the cell, and its inner margin.
constexpr double kMargin { 10 };
// Height of the "查看详情" row at the card's bottom; kMaxDescHeight caps the measured description.
constexpr double kCheckHeight { 32 };
constexpr double kMaxDescHeight { 60 };

}

MessageViewCellTableViewCell::MessageViewCellTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

std::shared_ptr<MessageViewCellTableViewCell> MessageViewCellTableViewCell::make(const std::string& reuseIdentifier)
{
    // Built in code, so awakeFromNib is called here to create the subviews.
    auto cell = std::make_shared<MessageViewCellTableViewCell>(reuseIdentifier);
    cell->awakeFromNib();
    return cell;
}

void MessageViewCellTableViewCell::awakeFromNib()
{
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(ui::Color::clear());
    contentView()->setBackgroundColor(ui::Color::clear());

    // The white card with a light border; it clips its subviews to its bounds.
    m_bg = ui::make<ui::View>();
    m_bg->setBackgroundColor(ui::Color::whiteColor());
    m_bg->setBorderWidth(1);
    m_bg->setBorderColor(ui::Color::white(237.0 / 255));
    m_bg->setClipsToBounds(true);
    contentView()->addSubview(m_bg);

    auto newsType = ui::make<ui::ImageView>();
    m_bg->addSubview(newsType);
    m_newsTypeImageView = newsType;

    m_title = ui::make<ui::Label>();
    m_title->setFont(ui::Font::boldSystemFont(16));
    m_title->setTextColor(ui::Color::white(0.2));
    m_title->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    m_bg->addSubview(m_title);

    auto newsRead = ui::make<ui::ImageView>();
    newsRead->setImage(ui::Image::named("newsReadImg"));
    m_bg->addSubview(newsRead);
    m_newsReadImageView = newsRead;

    m_time = ui::make<ui::Label>();
    m_time->setFont(ui::Font::systemFont(12));
    m_time->setTextColor(ui::Color::rgb255(140, 140, 140));
    m_bg->addSubview(m_time);

    auto viewBg = ui::make<ui::View>();
    viewBg->setBackgroundColor(ui::Color::rgb255(247, 247, 247));
    m_bg->addSubview(viewBg);
    m_viewBg = viewBg;

    m_context = ui::make<ui::Label>();
    m_context->setFont(ui::Font::systemFont(14));
    m_context->setTextColor(ui::Color::rgb255(85, 85, 85));
    // Unlimited here; setMessageModelData sets one line or unlimited for each notice.
    m_context->setNumberOfLines(0);
    m_context->setLineBreakMode(ui::LineBreakMode::TruncateTail);
    viewBg->addSubview(m_context);

    m_img = ui::make<ui::ImageView>();
    m_img->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_img->setClipsToBounds(true);
    m_bg->addSubview(m_img);

    // The check row: a hairline, the "查看详情" label and a chevron, placed at the card's bottom.
    m_checkView = ui::make<ui::View>();
    m_checkRule = ui::make<ui::View>();
    m_checkRule->setBackgroundColor(ui::Color::white(221.0 / 255));
    m_checkView->addSubview(m_checkRule);
    auto check = ui::make<ui::Label>(ui::Rect(kMargin, 0.5, 200, kCheckHeight - 0.5));
    check->setFont(ui::Font::systemFont(14));
    check->setTextColor(ui::Color::white(0.33));
    check->setText("查看详情");
    m_checkView->addSubview(check);
    m_chevron = ui::make<ui::Label>();
    m_chevron->setFont(ui::Font::systemFont(18));
    m_chevron->setTextColor(ui::Color::lightGray());
    m_chevron->setText("›");
    m_checkView->addSubview(m_chevron);
    m_bg->addSubview(m_checkView);
}

void MessageViewCellTableViewCell::setMessageModelData(const MessageModel& notice)
{
    // "物业" notices get one sender image; any other sender, or none, gets the other.
    if (auto sender = newsTypeImageView())
        sender->setImage(ui::Image::named(notice.newsTypeString == "物业" ? "propertyBg" : "systemBg"));
    if (auto unread = newsReadImageView())
        unread->setHidden(notice.newsReadString != "未读");
    m_time->setText(notice.createTimeString.value_or(std::string()));

    // A reused card must not keep the text of the notice it showed before.
    m_context->setText(notice.contentString.value_or(std::string()));
    m_title->setText(notice.cutTitle());
    // Picture-and-text and text notices share the compact layout with the check row. Every other
    // kind, including an absent kind, gets the tall layout.
    bool textNotice = notice.msgTypeString == "图文消息" || notice.msgTypeString == "文字";
    if (textNotice) {
        m_checkView->setHidden(false);
        m_descHeight = 20;
        m_titleHeight = 35;
        m_title->setNumberOfLines(1);
        // One line of short text fits the text notices' description area.
        m_context->setNumberOfLines(1);
    } else {
        m_checkView->setHidden(true);
        m_context->setNumberOfLines(0);
        // Other kinds measure their text within the card's text width, capped at kMaxDescHeight
        // and never below 20. A measured 45 gives m_descHeight 45.
        double width = std::max(0.0, bounds().width() - 4 * kMargin);
        double measured = Common::labelDemandHeightWithText(m_context->text(), m_context->font(), { width, kMaxDescHeight });
        m_descHeight = std::max(20.0, measured);
        m_titleHeight = 197;
        m_title->setNumberOfLines(2);
    }
    // The background grows by whatever the text exceeds 20. m_descHeight 20 keeps kDescBgHeight;
    // 45 adds 25.
    m_descBgViewHeight = kDescBgHeight + (m_descHeight - 20);

    auto picture = notice.pictureString.value_or(std::string());
    // The path is relative to the web-app base. An empty path hides the image and clears it, so a
    // reused card drops the old picture.
    if (!picture.empty()) {
        m_img->setHidden(false);
        m_img->setImageURL(AppConfig::webAppBase() + picture, ui::Image::named("WaresDetailDefaultImg"));
    } else {
        m_img->setHidden(true);
        m_img->setImageURL("", ui::Image {});
    }
    setNeedsLayout();
}

void MessageViewCellTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // Clamped to 0, so a cell not yet sized gets no negative frames.
    double cardWidth = std::max(0.0, bounds.width() - 2 * kMargin);
    double cardHeight = std::max(0.0, bounds.height() - kMargin);
    m_bg->setFrame({ kMargin, kMargin, cardWidth, cardHeight });

    if (auto sender = newsTypeImageView())
        sender->setFrame({ kMargin, kMargin, 36, 36 });
    if (auto unread = newsReadImageView())
        unread->setFrame({ cardWidth - 20, 14, 10, 10 });
    double textX = 54;
    double textWidth = std::max(0.0, cardWidth - textX - 26);
    // The title area of the card's layout is taller than the card for notices without a kind: their title
    // gets what is left above the short text.
    bool checkShown = !m_checkView->isHidden();
    double bottom = cardHeight - (checkShown ? kCheckHeight : 0);
    // One-line titles get 22 points and two-line titles 40, never more than m_titleHeight.
    double titleLines = m_title->numberOfLines() == 1 ? 22 : 40;
    m_title->setFrame({ textX, 6, textWidth, std::min(m_titleHeight, titleLines) });
    m_time->setFrame({ textX, m_title->frame().maxY(), textWidth, 16 });
    // Starts at 54 at least, below the 36-point sender image placed at 10. A one-line title at 6
    // to 28 puts the time at 28 to 44, so 44 + 4 = 48 and the description still starts at 54.
    double descTop = std::max(54.0, m_time->frame().maxY() + 4);

    if (auto viewBg = this->viewBg()) {
        viewBg->setFrame({ kMargin, descTop, std::max(0.0, cardWidth - 2 * kMargin), m_descBgViewHeight });
        m_context->setFrame({ 5, 5, std::max(0.0, viewBg->frame().width() - 10), m_descHeight });
    }
    // The picture fills the space between the description and the check row, with 6-point gaps.
    // When there is no room it gets zero height.
    double pictureTop = descTop + m_descBgViewHeight + 6;
    m_img->setFrame({ kMargin, pictureTop, std::max(0.0, cardWidth - 2 * kMargin), std::max(0.0, bottom - pictureTop - 6) });
    // The check row always sits at the card's bottom, even while hidden; only the picture's bottom
    // depends on whether it shows.
    m_checkView->setFrame({ 0, cardHeight - kCheckHeight, cardWidth, kCheckHeight });
    m_checkRule->setFrame({ 0, 0, cardWidth, 0.5 });
    m_chevron->setFrame({ cardWidth - 24, 0.5, 20, kCheckHeight - 0.5 });
}
