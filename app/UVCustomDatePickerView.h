#pragma once

#include "app/KWBCycleScrollView.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
}

// Hears the chosen time after every change of the picker's wheels.
class giveTimeDelegate {
public:
    virtual ~giveTimeDelegate() = default;
    // "yyyy-MM-dd HH:mm", allowed or in the past.
    virtual void giveTimeString(const std::string& time) = 0;
};

// A date and time picker of five endless wheels (year 2000 to 2098, month, day, hour, minute) in a rounded
// panel, with the chosen time written above it and a warning below it while that time lies in the past.
// It starts at the current minute. A day the chosen month lacks (the 31st of a 30-day month, 29 February of a
// common year) is brought back to the month's last day, on the wheel and in the text, before anyone hears it.
class UVCustomDatePickerView : public ui::View, public KWBCycleScrollViewDatasource, public KWBCycleScrollViewDelegate {
public:
    static constexpr const char* pastTimeWarning = "温馨提示：所选时间不合法，无法提交";

    static std::shared_ptr<UVCustomDatePickerView> make(const ui::Rect& frame);

    const char* className() const override { return "UVCustomDatePickerView"; }

    std::weak_ptr<giveTimeDelegate> WMdelegate() const { return m_WMdelegate; }
    void setWMdelegate(std::weak_ptr<giveTimeDelegate> delegate) { m_WMdelegate = std::move(delegate); }
    // A button of the page that may only be pressed while the chosen time is allowed; the picker has none.
    std::shared_ptr<ui::Button> OkBtn() const { return m_OkBtn; }
    void setOkBtn(std::shared_ptr<ui::Button> button) { m_OkBtn = std::move(button); }

    const std::string& timeStr() const { return m_timeStr; }

    std::shared_ptr<ui::Label> nowPickerShowTimeLabel() const { return m_nowPickerShowTimeLabel; }
    std::shared_ptr<ui::View> timeBroadcastView() const { return m_timeBroadcastView; }
    std::shared_ptr<ui::Label> selectTimeIsNotLegalLabel() const { return m_selectTimeIsNotLegalLabel; }
    std::shared_ptr<KWBCycleScrollView> yearScrollView() const { return m_yearScrollView; }
    std::shared_ptr<KWBCycleScrollView> monthScrollView() const { return m_monthScrollView; }
    std::shared_ptr<KWBCycleScrollView> dayScrollView() const { return m_dayScrollView; }
    std::shared_ptr<KWBCycleScrollView> hourScrollView() const { return m_hourScrollView; }
    std::shared_ptr<KWBCycleScrollView> minuteScrollView() const { return m_minuteScrollView; }

    long numberOfPages(KWBCycleScrollView& wheel) override;
    std::shared_ptr<ui::View> pageAtIndex(long index, KWBCycleScrollView& wheel) override;
    void scrollviewDidChangeNumber() override;

private:
    enum class Wheel { Year, Month, Day, Hour, Minute };

    explicit UVCustomDatePickerView(const ui::Rect& frame);
    void setUp();
    void addWheel(std::shared_ptr<KWBCycleScrollView>& wheel, const ui::Rect& frame, long currentPage);
    Wheel wheelOf(const KWBCycleScrollView& wheel) const;
    // The value the wheel's middle row shows, or nothing before it has rows.
    std::optional<long> chosenValue(const std::shared_ptr<KWBCycleScrollView>& wheel) const;
    // Turns the day wheel to the day unless a finger is on it; it is corrected once the finger lets go.
    void showDay(long day);
    void checkTime();

    std::shared_ptr<ui::Label> m_nowPickerShowTimeLabel;
    std::shared_ptr<ui::View> m_timeBroadcastView;
    std::shared_ptr<KWBCycleScrollView> m_yearScrollView;
    std::shared_ptr<KWBCycleScrollView> m_monthScrollView;
    std::shared_ptr<KWBCycleScrollView> m_dayScrollView;
    std::shared_ptr<KWBCycleScrollView> m_hourScrollView;
    std::shared_ptr<KWBCycleScrollView> m_minuteScrollView;
    std::shared_ptr<ui::Label> m_selectTimeIsNotLegalLabel;
    std::shared_ptr<ui::Button> m_OkBtn;
    std::string m_timeStr;
    std::weak_ptr<giveTimeDelegate> m_WMdelegate;
    bool m_correctingDay { false };
};
