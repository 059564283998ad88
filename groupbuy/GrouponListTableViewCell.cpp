/*
 * Draws one deal of the group-buy list as a rounded white card and keeps its count-down ticking.
 * make builds the subviews once, and loadCellData fills them from a row and starts the count-down.
 * refreshCountDown asks GrouponCountDown for the phase at the current clock, writes the matching
 * state code and schedules the next tick, handing each new timer to timerStarted. applyState turns
 * the state code into the state picture and the buy button's visibility, and every stop through
 * stopCountDown reports the stopped timer through clearTimer.
 */
#include "groupbuy/GrouponListTableViewCell.h"

#include "app/Common.h"
#include "groupbuy/GrouponCountDown.h"
#include "groupbuy/GrouponList.h"
#include "mall/GoodsPacking.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr double kMargin = 10;
const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };

std::shared_ptr<ui::Label> makeLabel(double size, const ui::Color& colour)
{
    auto label = ui::make<ui::Label>();
    label->setFont(ui::Font::systemFont(size));
    label->setTextColor(colour);
    return label;
}

}

GrouponListTableViewCell::GrouponListTableViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier))
{
}

// Invalidates a pending tick directly, without stopCountDown, so clearTimer is not called from
// here.
GrouponListTableViewCell::~GrouponListTableViewCell()
{
    if (m_timer)
        m_timer->invalidate();
}

std::shared_ptr<GrouponListTableViewCell> GrouponListTableViewCell::make()
{
    auto cell = std::make_shared<GrouponListTableViewCell>();
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->m_bgView = ui::make<ui::View>();
    cell->m_bgView->setBackgroundColor(ui::Color::whiteColor());
    Common::setRoundBorder(*cell->m_bgView, 0.5, 8, ui::Color::rgb255(210, 210, 210));
    cell->contentView()->addSubview(cell->m_bgView);
    cell->m_picture = ui::make<ui::ImageView>();
    cell->m_picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    cell->m_picture->setClipsToBounds(true);
    cell->m_stateImage = ui::make<ui::ImageView>();
    cell->m_nameLabel = makeLabel(15, ui::Color::rgb255(57, 57, 57));
    cell->m_contentLabel = makeLabel(13, ui::Color::rgb255(120, 120, 120));
    cell->m_countDownLabel = makeLabel(12, ui::Color::rgb255(120, 120, 120));
    cell->m_priceLabel = makeLabel(16, kOrange);
    cell->m_buyNowBtn = ui::Button::make();
    cell->m_buyNowBtn->setTitle("立即抢购", ui::Normal);
    cell->m_buyNowBtn->setTitleColor(kOrange, ui::Normal);
    cell->m_buyNowBtn->titleLabel()->setFont(ui::Font::systemFont(13));
    Common::setRoundBorder(*cell->m_buyNowBtn, 0.5, 3, kOrange);
    // The cell keeps the button and the button keeps its action, so the action holds the cell
    // weakly to avoid a cycle that would keep the cell alive.
    std::weak_ptr<GrouponListTableViewCell> weak = cell;
    cell->m_buyNowBtn->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = weak.lock())
            self->clickBuyNowBtn();
    });
    // The state image is added after the picture and shares its top-left corner, so it lies over
    // the picture.
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> { cell->m_picture, cell->m_stateImage,
             cell->m_nameLabel, cell->m_contentLabel, cell->m_countDownLabel, cell->m_priceLabel, cell->m_buyNowBtn })
        cell->m_bgView->addSubview(view);
    return cell;
}

void GrouponListTableViewCell::loadCellData(const GrouponList& row)
{
    // The field may hold several pictures joined by ","; the first is the deal's.
    auto pictures = GoodsPacking::pictures(row.goodsUrl);
    // No picture gives an empty URL, so only the "DefaultImg" placeholder shows.
    m_picture->setImageURL(
        pictures.empty() ? std::string() : GoodsPacking::pictureURL(pictures.front()), ui::Image::named("DefaultImg"));
    m_nameLabel->setText(row.goodsName.value_or(""));
    m_contentLabel->setText(row.groupBuyDetail.value_or(""));
    m_priceLabel->setText("￥" + row.goodsActualPrice.value_or("") + " ");
    m_groupBuyStartTime = row.groupBuyStartTime.value_or("");
    m_groupBuyEndTime = row.groupBuyEndTime.value_or("");
    // A reused cell starts over from its new row.
    m_countDownLabel->setText({});
    // This tick sets a state from the clock and applies it, but the next two lines put back the
    // server's state, so the first look follows the server until the next tick.
    refreshCountDown();
    m_grouponState = row.groupBuyState.value_or("");
    applyState();
}

void GrouponListTableViewCell::stopCountDown()
{
    if (!m_timer)
        return;
    // m_timer is emptied before clearTimer runs, so the callback sees a cell with no pending tick;
    // with no timer nothing is reported.
    auto stopped = std::move(m_timer);
    stopped->invalidate();
    if (clearTimer)
        clearTimer(stopped);
}

void GrouponListTableViewCell::refreshCountDown()
{
    // Stopping first keeps at most one pending tick per cell and reports the old one before a new
    // one is scheduled.
    stopCountDown();
    auto tick = GrouponCountDown::at(foundation::Clock::now(), m_groupBuyStartTime, m_groupBuyEndTime);
    switch (tick.phase) {
    // An unreadable window stops the ticking and leaves state, label and pictures as they were;
    // applyState is not reached.
    case GrouponCountDown::Phase::Unreadable:
        return;
    case GrouponCountDown::Phase::Ended:
        m_grouponState = "2";
        break;
    case GrouponCountDown::Phase::NotStarted:
        m_grouponState = "3";
        break;
    case GrouponCountDown::Phase::OnSale:
        m_grouponState = "1";
        break;
    }
    if (tick.line)
        m_countDownLabel->setText(*tick.line);
    // Each tick schedules the next one second later, so ticking ends once ticksAgain is false or
    // the cell is stopped.
    if (tick.ticksAgain) {
        // shared_from_this needs the cell to be owned by a shared_ptr, as make provides; the timer
        // holds it weakly so a pending tick does not keep the cell alive.
        std::weak_ptr<GrouponListTableViewCell> weak
            = std::static_pointer_cast<GrouponListTableViewCell>(shared_from_this());
        m_timer = foundation::RunLoop::main().scheduleTimer(std::chrono::seconds(1), false, [weak](foundation::Timer&) {
            if (auto cell = weak.lock())
                cell->refreshCountDown();
        });
        if (timerStarted)
            timerStarted(m_timer);
    }
    applyState();
}

void GrouponListTableViewCell::applyState()
{
    auto showImage = [this](const char* name) {
        // Every tick comes here; the picture is read from disk only when the state changes.
        if (m_stateImageName == name)
            return;
        m_stateImageName = name;
        m_stateImage->setImage(ui::Image::named(name));
    };
    if (m_grouponState == "1") {
        showImage("GrouponStateSelling");
        m_buyNowBtn->setHidden(false);
    } else if (m_grouponState == "2") {
        showImage("GrouponStateDone");
        m_buyNowBtn->setHidden(true);
        // The ended state overwrites any count-down line the tick wrote.
        m_countDownLabel->setText("该团购已结束");
    } else if (m_grouponState == "3") {
        showImage("GrouponStateWill");
        m_buyNowBtn->setHidden(true);
    } else {
        // An unknown or empty state shows the button and leaves the previous state picture in
        // place.
        m_buyNowBtn->setHidden(false);
    }
}

void GrouponListTableViewCell::clickBuyNowBtn()
{
    if (dialBuyNowBlock)
        dialBuyNowBlock();
}

void GrouponListTableViewCell::prepareForReuse()
{
    ui::TableViewCell::prepareForReuse();
    stopCountDown();
}

void GrouponListTableViewCell::didMoveToSuperview()
{
    ui::TableViewCell::didMoveToSuperview();
    // Off its table the cell is out of sight; the table fills it again before it shows it.
    if (!superview())
        stopCountDown();
}

void GrouponListTableViewCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    // For a 375 by 120 content view: card 355 by 110 at (10,10), picture 108 by 90, text column
    // from x 128 and 217 wide, price row at y 74, button at x 273.
    double width = std::max(0.0, bounds.width() - 2 * kMargin);
    double height = std::max(0.0, bounds.height() - kMargin);
    m_bgView->setFrame(ui::Rect(kMargin, kMargin, width, height));
    double pictureSide = std::max(0.0, height - 2 * kMargin);
    m_picture->setFrame(ui::Rect(kMargin, kMargin, pictureSide * 1.2, pictureSide));
    m_stateImage->setFrame(ui::Rect(kMargin, kMargin, 44, 44));
    double left = 2 * kMargin + pictureSide * 1.2;
    double textWidth = std::max(0.0, width - left - kMargin);
    m_nameLabel->setFrame(ui::Rect(left, kMargin, textWidth, 22));
    m_contentLabel->setFrame(ui::Rect(left, kMargin + 24, textWidth, 20));
    m_countDownLabel->setFrame(ui::Rect(left, kMargin + 46, textWidth, 18));
    m_priceLabel->setFrame(ui::Rect(left, height - kMargin - 26, textWidth - 80, 26));
    m_buyNowBtn->setFrame(ui::Rect(width - kMargin - 72, height - kMargin - 26, 72, 26));
}
