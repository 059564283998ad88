/*
 * Builds and lays out the community-message cell: a speaker icon and caption on the left, a thin
 * divider, and a scroll view filling the space between the leading and trailing widths. The scroll
 * view takes no touches and clips its content. make runs awakeFromNib straight after construction,
 * so every view that layoutSubviews uses already exists.
 */
#include "home/tab/CommunityMessageCollectionViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

std::shared_ptr<CommunityMessageCollectionViewCell> CommunityMessageCollectionViewCell::make()
{
    std::shared_ptr<CommunityMessageCollectionViewCell> cell(new CommunityMessageCollectionViewCell);
    cell->awakeFromNib();
    return cell;
}

void CommunityMessageCollectionViewCell::awakeFromNib()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_speaker = ui::make<ui::ImageView>();
    m_speaker->setImage(ui::Image::named("SpeakerImg"));
    m_speaker->setContentMode(ui::ContentMode::ScaleAspectFit);
    content->addSubview(m_speaker);
    m_caption = ui::make<ui::Label>();
    m_caption->setText("物业通知");
    m_caption->setFont(ui::Font::boldSystemFont(15));
    m_caption->setTextColor(ui::Color::rgb255(245, 164, 37));
    content->addSubview(m_caption);
    m_divider = ui::make<ui::View>();
    m_divider->setBackgroundColor(ui::Color::white(221.0 / 255));
    content->addSubview(m_divider);
    m_scrollview = ui::make<ui::ScrollView>();
    m_scrollview->setUserInteractionEnabled(false);
    m_scrollview->setClipsToBounds(true);
    content->addSubview(m_scrollview);
    // Kept from the layout; the ticker fills its own rows instead.
    m_newsTypeLabel = ui::make<ui::Label>();
    m_newsTypeLabel->setHidden(true);
    content->addSubview(m_newsTypeLabel);
    m_titleLabel = ui::make<ui::Label>();
    m_titleLabel->setHidden(true);
    content->addSubview(m_titleLabel);
}

void CommunityMessageCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto size = contentView()->bounds().size;
    // Example: in a 44-high cell the 20-point speaker icon sits at y 12.
    m_speaker->setFrame(ui::Rect(10, (size.height - 20) / 2, 20, 20));
    m_caption->setFrame(ui::Rect(34, 0, 66, size.height));
    // The divider sits 4 before the scrolling area and is inset 10 at top and bottom, so in a
    // 44-high cell it is 24 high.
    m_divider->setFrame(ui::Rect(kLeadingWidth - 4, 10, 0.5, size.height - 20));
    // The scroll view gets the full height and the width left after the leading and trailing
    // widths.
    auto frame = ui::Rect(kLeadingWidth, 0, size.width - kLeadingWidth - kTrailingWidth, size.height);
    // The frame is set only when it has changed, so a layout pass at the same size leaves the
    // scroll view's frame untouched.
    if (m_scrollview->frame() != frame)
        m_scrollview->setFrame(frame);
}
