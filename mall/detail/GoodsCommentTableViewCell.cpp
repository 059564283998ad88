/*
 * Builds and fills a comment row. make creates the cell under a shared pointer and then builds its
 * subviews in awakeFromNib. loadCellData fills the row from one GoodsComment, and layoutSubviews
 * places everything against the content width. The picture addresses parsed in loadCellData stay
 * in the cell, so a tap on any picture button reaches clickImages through a weak reference and
 * passes the whole list to selectImagesBlock.
 */
#include "mall/detail/GoodsCommentTableViewCell.h"

#include "app/Common.h"
#include "mall/GoodsPacking.h"
#include "mall/detail/GoodsComment.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

constexpr double kAvatarSide { 36 };
constexpr double kPictureSide { 70 };

// Full addresses are loaded as they are; a path is completed with the file server's base, as the picture
// viewer does.
std::string pictureAddress(const std::string& text)
{
    // A text containing "http" anywhere counts as a full address; any other text goes through
    // Common::setCorrectURL.
    return text.find("http") != std::string::npos ? text : Common::setCorrectURL(text);
}

}

GoodsCommentTableViewCell::GoodsCommentTableViewCell()
    : ui::TableViewCell(ui::TableViewCellStyle::Default, "GoodsCommentTableViewCell")
{
}

std::shared_ptr<GoodsCommentTableViewCell> GoodsCommentTableViewCell::make()
{
    // The cell must be owned by a shared pointer before awakeFromNib runs, because awakeFromNib
    // calls shared_from_this. With a private constructor, make is the only way to create a cell.
    std::shared_ptr<GoodsCommentTableViewCell> cell(new GoodsCommentTableViewCell);
    cell->awakeFromNib();
    return cell;
}

void GoodsCommentTableViewCell::awakeFromNib()
{
    auto content = contentView();
    m_avatar = ui::make<ui::ImageView>(ui::Rect(15, 10, kAvatarSide, kAvatarSide));
    // A radius of half the 36-point side (18) turns the square avatar into a circle once it is
    // clipped.
    m_avatar->setCornerRadius(kAvatarSide / 2);
    m_avatar->setClipsToBounds(true);
    m_avatar->setImage(ui::Image::named("DefaultImg"));
    content->addSubview(m_avatar);
    m_nameLabel = ui::make<ui::Label>();
    m_nameLabel->setFont(ui::Font::systemFont(14));
    m_nameLabel->setTextColor(ui::Color::rgb255(57, 57, 57));
    content->addSubview(m_nameLabel);
    m_timeLabel = ui::make<ui::Label>();
    m_timeLabel->setFont(ui::Font::systemFont(12));
    m_timeLabel->setTextColor(ui::Color::rgb255(150, 150, 150));
    m_timeLabel->setTextAlignment(ui::TextAlignment::Right);
    content->addSubview(m_timeLabel);
    m_descLabel = ui::make<ui::Label>();
    m_descLabel->setFont(ui::Font::systemFont(13));
    m_descLabel->setTextColor(ui::Color::rgb255(87, 87, 87));
    // Two lines fit the 36-point height that layoutSubviews gives this label.
    m_descLabel->setNumberOfLines(2);
    content->addSubview(m_descLabel);
    for (size_t i = 0; i < kShownPictures; ++i) {
        m_pictureViews[i] = ui::make<ui::ImageView>();
        m_pictureViews[i]->setContentMode(ui::ContentMode::ScaleAspectFill);
        m_pictureViews[i]->setClipsToBounds(true);
        content->addSubview(m_pictureViews[i]);
        m_pictureButtons[i] = ui::Button::make();
        // The tag holds the picture's index (0, 1 or 2), but clickImages ignores it and passes
        // every address.
        m_pictureButtons[i]->setTag(static_cast<int>(i));
        // The action captures a weak pointer because the cell holds the button. A strong capture
        // would make the button's action keep its own cell alive.
        std::weak_ptr<GoodsCommentTableViewCell> weak = std::static_pointer_cast<GoodsCommentTableViewCell>(
            shared_from_this());
        m_pictureButtons[i]->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
            if (auto cell = weak.lock())
                cell->clickImages();
        });
        content->addSubview(m_pictureButtons[i]);
    }
}

void GoodsCommentTableViewCell::loadCellData(const GoodsComment& comment)
{
    // The DefaultImg placeholder stands in for the avatar while its address loads.
    m_avatar->setImageURL(pictureAddress(comment.userPic.value_or("")), ui::Image::named("DefaultImg"));
    m_nameLabel->setText(comment.userName.value_or(""));
    m_descLabel->setText(comment.desc.value_or(""));
    auto date = comment.date.value_or("");
    // A time text of 19 or more characters keeps only its first 19. For example, a 23-character
    // text with a fraction becomes 19 characters, while shorter text shows unchanged.
    m_timeLabel->setText(date.size() > 18 ? date.substr(0, 19) : date);
    // The list is cleared first so that a reused row with no goodsPic drops the previous comment's
    // addresses.
    m_goodsUrl.clear();
    if (comment.goodsPic && !comment.goodsPic->empty())
        m_goodsUrl = GoodsPacking::split(*comment.goodsPic, ",");
    for (size_t i = 0; i < kShownPictures; ++i) {
        bool shown = i < m_goodsUrl.size();
        m_pictureViews[i]->setImageURL(shown ? pictureAddress(m_goodsUrl[i]) : std::string(), ui::Image::named("DefaultImg"));
        // An unused slot hides both its view and its button, so no tap can land on a slot without
        // a picture.
        m_pictureViews[i]->setHidden(!shown);
        m_pictureButtons[i]->setHidden(!shown);
    }
    setNeedsLayout();
}

void GoodsCommentTableViewCell::clickImages()
{
    if (selectImagesBlock)
        selectImagesBlock(m_goodsUrl);
}

void GoodsCommentTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto width = contentView()->bounds().width();
    // On a 375-point-wide row, the name starts at 60 and is 155 wide, and the right-aligned time
    // spans 210 to 360, ending 15 points from the edge.
    m_nameLabel->setFrame(ui::Rect(60, 10, width - 220, kAvatarSide));
    m_timeLabel->setFrame(ui::Rect(width - 165, 10, 150, kAvatarSide));
    m_descLabel->setFrame(ui::Rect(15, 50, width - 30, 36));
    for (size_t i = 0; i < kShownPictures; ++i) {
        // The pictures sit 78 points apart at x = 15, 93 and 171. Each is 70×50 with its top at
        // 92, so the last row of pixels ends at 142, inside the 150-point row.
        ui::Rect frame(15 + static_cast<double>(i) * (kPictureSide + 8), 92, kPictureSide, kPictureSide - 20);
        m_pictureViews[i]->setFrame(frame);
        m_pictureButtons[i]->setFrame(frame);
    }
}
