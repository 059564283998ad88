/*
 * Draws one chat message row and runs its copy menu. make() builds the avatar and bubble and makes
 * the cell the bubble's delegate, and setCellFrame places them with the resting picture. A long
 * press stores the text, subscribes to the menu's show and hide notices and opens the menu; hide
 * restores the picture, unsubscribes and resigns.
 */
#include "home/service/ChartCell.h"

#include "home/service/ChartContentView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/StretchableImageView.h"

#include <cmath>

ChartCell::ChartCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

ChartCell::~ChartCell() { stopListening(); }

std::shared_ptr<ChartCell> ChartCell::make(const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<ChartCell>(reuseIdentifier);
    // build() runs only once a shared_ptr owns the cell, since it calls shared_from_this, which
    // cannot work inside the constructor.
    cell->build();
    return cell;
}

void ChartCell::build()
{
    setBackgroundColor(ui::Color::clear());
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    m_icon = ui::make<ui::ImageView>();
    contentView()->addSubview(m_icon);
    m_chartView = ChartContentView::make(ui::Rect());
    m_chartView->setDelegate(std::static_pointer_cast<ChartContentViewDelegate>(
        std::static_pointer_cast<ChartCell>(shared_from_this())));
    contentView()->addSubview(m_chartView);
}

void ChartCell::setCellFrame(const ChartCellFrame& frame)
{
    m_cellFrame = frame;
    const auto& message = frame.chartMessage;
    m_icon->setFrame(frame.iconRect);
    m_icon->setImage(ui::Image::named(message.icon));
    m_chartView->setChartMessage(message);
    m_chartView->setFrame(frame.chartViewRect);
    setBackGroundImageViewImage(*m_chartView, ServiceBubble, SelfBubble);
    m_chartView->contentLabel()->setText(message.content);
}

ui::Size ChartCell::stretchCaps(const ui::Size& imageSize)
{
    // Rounded down: a 31 by 50 image gives caps of 15 and 35.
    return { std::floor(imageSize.width * 0.5), std::floor(imageSize.height * 0.7) };
}

void ChartCell::setBackGroundImageViewImage(ChartContentView& bubble, const std::string& from, const std::string& to)
{
    auto type = bubble.chartMessage().messageType;
    // A message that is neither from the service nor from self gets an empty name and an empty
    // image.
    m_bubbleImageName = type == ChartMessage::FromService ? from : type == ChartMessage::FromSelf ? to : std::string();
    auto image = m_bubbleImageName.empty() ? ui::Image() : ui::Image::named(m_bubbleImageName);
    // Only the middle stretches, so the tail and the corners keep their size and the text stays inside.
    bubble.backImageView()->setCaps(stretchCaps(image.size()));
    bubble.backImageView()->setImage(image);
}

void ChartCell::chartContentViewLongPress(ChartContentView& bubble, const std::string& content)
{
    becomeFirstResponder();
    m_contentStr = content;
    m_currentChartView = std::static_pointer_cast<ChartContentView>(bubble.shared_from_this());
    // Drops any observers left from an earlier long press, so a second press does not subscribe
    // twice.
    stopListening();
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The closures hold the cell weakly, so a subscription never keeps it alive, and a cell that
    // is gone is skipped.
    std::weak_ptr<ChartCell> weak = std::static_pointer_cast<ChartCell>(shared_from_this());
    m_showToken = center.addObserver(ui::MenuController::WillShowMenuNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock())
            self->menuShow();
    });
    m_hideToken = center.addObserver(ui::MenuController::WillHideMenuNotification, [weak](const foundation::Notification&) {
        if (auto self = weak.lock())
            self->menuHide();
    });
    auto& menu = ui::MenuController::shared();
    menu.setTargetRect(bounds(), shared_from_this());
    menu.setMenuVisible(true, true);
}

void ChartCell::chartContentViewTapPress(ChartContentView&, const std::string& content)
{
    if (auto delegate = m_delegate.lock())
        delegate->chartCell(*this, content);
}

void ChartCell::menuShow()
{
    if (!m_currentChartView)
        return;
    // Only a service bubble gets the pressed picture.
    if (m_currentChartView->chartMessage().messageType == ChartMessage::FromService)
        setBackGroundImageViewImage(*m_currentChartView, PressedServiceBubble, SelfBubble);
}

void ChartCell::menuHide()
{
    // A hide with no long press under way changes nothing.
    if (!m_currentChartView)
        return;
    setBackGroundImageViewImage(*m_currentChartView, ServiceBubble, SelfBubble);
    // Forgetting the bubble and unsubscribing here means menus opened later on other rows leave
    // this row alone.
    m_currentChartView.reset();
    stopListening();
    resignFirstResponder();
}

// Copies the text saved by the last long press.
void ChartCell::copy() { ui::Pasteboard::general().setString(m_contentStr); }

void ChartCell::stopListening()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    if (m_showToken)
        center.removeObserver(m_showToken);
    if (m_hideToken)
        center.removeObserver(m_hideToken);
    // Zero marks no subscription, so the next call or the destructor skips removal.
    m_showToken = m_hideToken = 0;
}
