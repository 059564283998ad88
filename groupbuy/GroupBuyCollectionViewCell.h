#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/CollectionViewCell.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class GrouponList;
class WaresList;

namespace foundation {
class Timer;
}

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

// A tile of a deal or a limited-time goods item: picture, name and a count-down to its end as days plus
// two-digit hours, minutes and seconds. The count-down stops at the end, when the tile is filled again or
// reused, on "ClearTimerNotification" (the home page leaving the screen) and when the tile goes.
class GroupBuyCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* ReuseIdentifier = "GroupBuyCollectionViewCell";

    explicit GroupBuyCollectionViewCell(const ui::Rect& frame = ui::Rect(0, 0, 160, 220));
    ~GroupBuyCollectionViewCell() override;
    static std::shared_ptr<GroupBuyCollectionViewCell> make(const ui::Rect& frame = ui::Rect(0, 0, 160, 220));

    const char* className() const override { return "GroupBuyCollectionViewCell"; }

    // Runs once when the count-down reaches the end.
    std::function<void()> groupBuyTimeOutBlock;

    // Fills the tile and counts down to the goods' limitEndTime.
    void loadCellData(const WaresList& goods);
    // Fills the tile without a count-down.
    void loadCellDataForGroupon(const GrouponList& deal);
    // Shows the time left until the end; a passed end shows zeros.
    void displayTime(foundation::Clock::TimePoint endDate);
    // One tick towards the end date.
    void refreshTime(foundation::Clock::TimePoint endDate);
    void clearTimer();

    void prepareForReuse() override;
    void layoutSubviews() override;

    double timeDiff() const { return m_timeDiff; }
    std::shared_ptr<foundation::Timer> updateTimer() const { return m_updateTimer; }

    std::shared_ptr<ui::Label> nameLabel() const { return m_name; }
    std::shared_ptr<ui::ImageView> pictureView() const { return m_picture; }
    std::shared_ptr<ui::Label> daysLabel() const { return m_days; }
    std::shared_ptr<ui::Button> hourBtn() const { return m_hour; }
    std::shared_ptr<ui::Button> minuteBtn() const { return m_minute; }
    std::shared_ptr<ui::Button> secondBtn() const { return m_second; }

private:
    void buildViews();
    void fill(const std::optional<std::string>& name, const std::optional<std::string>& url);

    double m_timeDiff { 0 };
    std::shared_ptr<foundation::Timer> m_updateTimer;
    foundation::NotificationCenter::Token m_clearToken { 0 };

    std::shared_ptr<ui::View> m_borderView;
    std::shared_ptr<ui::ImageView> m_picture;
    std::shared_ptr<ui::Label> m_name;
    std::shared_ptr<ui::Label> m_days;
    std::shared_ptr<ui::Button> m_hour;
    std::shared_ptr<ui::Button> m_minute;
    std::shared_ptr<ui::Button> m_second;
};
