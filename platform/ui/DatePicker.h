#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Control.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {

class PickerView;

// The platform's numbering.
enum class DatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// Wheels of a date in local time (year, month, day; hour, minute; or both), or of a count-down duration.
// The date always lies within the minimum and maximum dates; a wheel turned by the user sends ValueChanged
// with the date already brought into range (and a day beyond the month's last brought back to it).
class DatePicker : public Control {
public:
    using TimePoint = foundation::Clock::TimePoint;

    DatePicker();
    explicit DatePicker(const Rect& frame);
    ~DatePicker() override;

    const char* className() const override { return "DatePicker"; }

    DatePickerMode mode() const { return m_mode; }
    void setMode(DatePickerMode mode);
    TimePoint date() const { return m_date; }
    void setDate(TimePoint date, bool animated = false);
    std::optional<TimePoint> minimumDate() const { return m_minimumDate; }
    void setMinimumDate(std::optional<TimePoint> date);
    std::optional<TimePoint> maximumDate() const { return m_maximumDate; }
    void setMaximumDate(std::optional<TimePoint> date);
    // Minutes between the minute wheel's rows; a value that does not divide 60 is ignored, as on the platform.
    int minuteInterval() const { return m_minuteInterval; }
    void setMinuteInterval(int minutes);
    // Seconds, for the count-down mode.
    double countDownDuration() const { return m_countDownDuration; }
    void setCountDownDuration(double seconds);

    // The wheels inside, for tests and for a screen that wants to restyle them.
    std::shared_ptr<PickerView> pickerView();

    std::shared_ptr<View> hitTest(Point point) override;
    Size sizeThatFits(Size) const override { return { 320, 216 }; }
    void layoutSubviews() override;

protected:
    void didMoveToSuperview() override;

private:
    void attachPicker();
    class Wheels;
    friend class Wheels;
    enum class Column { Year, Month, Day, Hour, Minute, CountHours, CountMinutes };

    void setUp();
    std::vector<Column> columns() const;
    int firstYear() const;
    int lastYear() const;
    TimePoint clamped(TimePoint date) const;
    void showDate(); // turns the wheels to the date
    void wheelChanged();

    DatePickerMode m_mode { DatePickerMode::DateAndTime };
    TimePoint m_date;
    std::optional<TimePoint> m_minimumDate;
    std::optional<TimePoint> m_maximumDate;
    int m_minuteInterval { 1 };
    double m_countDownDuration { 0 };
    std::shared_ptr<PickerView> m_picker;
    std::shared_ptr<Wheels> m_wheels;
};

}
