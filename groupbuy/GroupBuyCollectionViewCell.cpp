/*
 * Builds the tile's views once in make, fills picture and name from a deal or goods record, and
 * counts down with a one-second repeating main run-loop timer that holds the tile only weakly.
 * Each tick recomputes the time left from the clock instead of counting ticks, so a late tick
 * still shows the right figures. The timer and the clear-notification observer are the tile's
 * shared state, and the destructor releases both.
 */
#include "groupbuy/GroupBuyCollectionViewCell.h"

#include "app/Common.h"
#include "groupbuy/GrouponList.h"
#include "mall/GoodsPacking.h"
#include "mall/WaresList.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const ui::Color kOrange { ui::Color::rgb255(246, 131, 29) };

// Pads to two digits: 7 gives "07", 12 stays "12".
std::string twoDigits(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}

GroupBuyCollectionViewCell::GroupBuyCollectionViewCell(const ui::Rect& frame)
    : ui::CollectionViewCell(frame)
{
}

GroupBuyCollectionViewCell::~GroupBuyCollectionViewCell()
{
    if (m_clearToken)
        foundation::NotificationCenter::defaultCenter().removeObserver(m_clearToken);
    if (m_updateTimer)
        m_updateTimer->invalidate();
}

// Wiring waits until the tile is owned by a shared_ptr, because the observer needs a weak pointer
// to it; a tile from the constructor alone has no subviews and no observer.
std::shared_ptr<GroupBuyCollectionViewCell> GroupBuyCollectionViewCell::make(const ui::Rect& frame)
{
    auto cell = std::make_shared<GroupBuyCollectionViewCell>(frame);
    cell->buildViews();
    std::weak_ptr<GroupBuyCollectionViewCell> weak = cell;
    cell->m_clearToken = foundation::NotificationCenter::defaultCenter().addObserver(
        "ClearTimerNotification", [weak](const foundation::Notification&) {
            if (auto self = weak.lock())
                self->clearTimer();
        });
    return cell;
}

void GroupBuyCollectionViewCell::buildViews()
{
    auto content = contentView();
    content->setBackgroundColor(ui::Color::whiteColor());
    m_borderView = ui::make<ui::View>();
    Common::setRoundBorder(*m_borderView, 0.5, 3, ui::Color::rgb255(221, 221, 221));
    m_picture = ui::make<ui::ImageView>();
    m_picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    m_picture->setClipsToBounds(true);
    m_name = ui::make<ui::Label>();
    m_name->setFont(ui::Font::systemFont(14));
    m_name->setTextColor(ui::Color::rgb255(57, 57, 57));
    m_days = ui::make<ui::Label>();
    m_days->setFont(ui::Font::systemFont(13));
    m_days->setTextColor(kOrange);
    // The figure buttons ignore taps and serve as dark boxes with white titles.
    auto figure = [] {
        auto button = ui::Button::make();
        button->setUserInteractionEnabled(false);
        button->setBackgroundColor(ui::Color::rgb255(57, 57, 57));
        button->setTitleColor(ui::Color::whiteColor(), ui::Normal);
        button->titleLabel()->setFont(ui::Font::systemFont(12));
        return button;
    };
    m_hour = figure();
    m_minute = figure();
    m_second = figure();
    for (auto& view : std::initializer_list<std::shared_ptr<ui::View>> {
             m_borderView, m_picture, m_name, m_days, m_hour, m_minute, m_second })
        content->addSubview(view);
}

void GroupBuyCollectionViewCell::fill(const std::optional<std::string>& name, const std::optional<std::string>& url)
{
    m_name->setText(name.value_or(""));
    // The field may hold several pictures joined by ","; the first is the one shown.
    auto pictures = GoodsPacking::pictures(url);
    m_picture->setImageURL(
        pictures.empty() ? std::string() : GoodsPacking::pictureURL(pictures.front()), ui::Image::named("DefaultImg"));
}

void GroupBuyCollectionViewCell::loadCellDataForGroupon(const GrouponList& deal)
{
    // A deal has no end time here, so a count-down left from an earlier fill is stopped.
    clearTimer();
    fill(deal.goodsName, deal.goodsUrl);
}

void GroupBuyCollectionViewCell::loadCellData(const WaresList& goods)
{
    fill(goods.goodsName, goods.goodsUrl);
    // Without this, a timer from the previous goods would keep overwriting the figures with its
    // own end date.
    clearTimer();
    auto end = foundation::DateFormat::parse(goods.limitEndTime.value_or(""), "yyyy-MM-dd HH:mm:ss");
    if (!end) {
        // Nothing to count towards: zeros, and no timer.
        displayTime(foundation::Clock::now());
        return;
    }
    displayTime(*end);
    auto endDate = *end;
    std::weak_ptr<GroupBuyCollectionViewCell> weak
        = std::static_pointer_cast<GroupBuyCollectionViewCell>(shared_from_this());
    m_updateTimer = foundation::RunLoop::main().scheduleTimer(
        std::chrono::seconds(1), true, [weak, endDate](foundation::Timer&) {
            if (auto cell = weak.lock())
                cell->refreshTime(endDate);
        });
}

void GroupBuyCollectionViewCell::displayTime(foundation::Clock::TimePoint endDate)
{
    m_timeDiff = std::chrono::duration<double>(endDate - foundation::Clock::now()).count();
    // A passed end shows zeros, not negative figures.
    auto left = static_cast<long>(std::max(0.0, std::floor(m_timeDiff)));
    // For 90061 seconds left: 1 day; 90061 % 86400 = 3661 gives hour 01; 90061 % 3600 = 61 gives
    // minute 01; 61 % 60 gives second 01.
    m_days->setText(std::to_string(left / 86400) + "天");
    m_hour->setTitle(twoDigits(left % 86400 / 3600), ui::Normal);
    m_minute->setTitle(twoDigits(left % 3600 / 60), ui::Normal);
    m_second->setTitle(twoDigits(left % 60), ui::Normal);
}

void GroupBuyCollectionViewCell::refreshTime(foundation::Clock::TimePoint endDate)
{
    displayTime(endDate);
    // The timer is cleared before the block runs, so the block may refill the tile without an old
    // timer still set.
    if (m_timeDiff > 0)
        return;
    clearTimer();
    if (groupBuyTimeOutBlock)
        groupBuyTimeOutBlock();
}

void GroupBuyCollectionViewCell::clearTimer()
{
    if (m_updateTimer)
        m_updateTimer->invalidate();
    // Resetting as well lets updateTimer() report no timer and makes a second call do nothing.
    m_updateTimer.reset();
}

void GroupBuyCollectionViewCell::prepareForReuse()
{
    ui::CollectionViewCell::prepareForReuse();
    clearTimer();
}

void GroupBuyCollectionViewCell::layoutSubviews()
{
    ui::CollectionViewCell::layoutSubviews();
    auto bounds = contentView()->bounds();
    double width = bounds.width();
    m_borderView->setFrame(bounds);
    // The bottom 60 points hold the name and count-down rows; a shorter tile gives the picture
    // zero height, not a negative one.
    double pictureHeight = std::max(0.0, bounds.height() - 60);
    m_picture->setFrame(ui::Rect(0, 0, width, pictureHeight));
    m_name->setFrame(ui::Rect(6, pictureHeight + 4, std::max(0.0, width - 12), 22));
    double y = pictureHeight + 30;
    m_days->setFrame(ui::Rect(6, y, 44, 22));
    double x = 52;
    // Figures are 24 wide at 30-point steps from x = 52: 52, 82 and 112.
    for (auto& figure : { m_hour, m_minute, m_second }) {
        figure->setFrame(ui::Rect(x, y + 1, 24, 20));
        x += 30;
    }
}
