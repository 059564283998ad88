/*
 * Shows a local date, or a count-down duration, on picker wheels and reads the user's turns back.
 * The columns for the current mode decide which wheels there are and in what order, and the nested
 * Wheels object answers the picker's row counts and titles from the owner's state. showDate turns
 * the wheels to the stored date. A turn calls wheelChanged, which rebuilds the date from every
 * wheel, clamps it, turns the wheels again and sends ValueChanged. The picker is made at
 * construction but only added as a subview later, from pickerView, hitTest, layout or a move to a
 * superview.
 */
#include "platform/ui/DatePicker.h"

#include "platform/ui/PickerView.h"

#include <ctime>
#include <string>

namespace ui {

namespace {

    // The year wheel's range when no minimum or maximum date is set: 1900 to 2100 gives 201 rows.
    constexpr int defaultFirstYear = 1900;
    constexpr int defaultLastYear = 2100;

    struct LocalTime {
        int year { 1970 };
        int month { 1 };
        int day { 1 };
        int hour { 0 };
        int minute { 0 };
        int second { 0 };
    };

    LocalTime toLocal(foundation::Clock::TimePoint instant)
    {
        // Floors to whole seconds first, so the fields are those of the second the instant falls
        // in; tm_year counts from 1900 and tm_mon from 0, hence the offsets.
        std::time_t time = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
        std::tm local {};
        localtime_r(&time, &local);
        return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec };
    }

    foundation::Clock::TimePoint fromLocal(const LocalTime& fields)
    {
        std::tm local {};
        local.tm_year = fields.year - 1900;
        local.tm_mon = fields.month - 1;
        local.tm_mday = fields.day;
        local.tm_hour = fields.hour;
        local.tm_min = fields.minute;
        local.tm_sec = fields.second;
        // A negative tm_isdst lets mktime decide whether daylight saving applies to the given
        // wall-clock time.
        local.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&local));
    }

    int daysInMonth(int year, int month)
    {
        static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
        // Gregorian leap rule: 2000 is leap because it divides by 400, 1900 is not because it
        // divides by 100 but not 400.
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return month == 2 && leap ? 29 : days[(month - 1) % 12];
    }

    std::string twoDigits(int value)
    {
        auto digits = std::to_string(value);
        // Pads single digits to two, so 5 gives "05" while 12 stays "12".
        if (value < 10)
            digits.insert(digits.begin(), '0');
        return digits;
    }

}

// The wheels' data source and delegate; it reads everything from the date picker that owns it.
class DatePicker::Wheels : public PickerViewDataSource, public PickerViewDelegate {
public:
    explicit Wheels(DatePicker& owner)
        : m_owner(owner)
    {
    }

    int numberOfComponents(PickerView&) override { return static_cast<int>(m_owner.columns().size()); }

    // The day count follows the stored date's year and month, so it changes once a month turn is
    // stored and showDate reloads. The year count is inclusive: 2020 to 2025 gives 6 rows. The
    // minute count for an interval of 15 is 60 / 15 = 4.
    int numberOfRowsInComponent(PickerView&, int component) override
    {
        auto fields = toLocal(m_owner.m_date);
        switch (column(component)) {
        case Column::Year:
            return m_owner.lastYear() - m_owner.firstYear() + 1;
        case Column::Month:
            return 12;
        case Column::Day:
            return daysInMonth(fields.year, fields.month);
        case Column::Hour:
        case Column::CountHours:
            return 24;
        case Column::Minute:
        case Column::CountMinutes:
            return 60 / m_owner.m_minuteInterval;
        }
        return 0;
    }

    std::string titleForRow(PickerView&, int row, int component) override
    {
        switch (column(component)) {
        case Column::Year:
            return std::to_string(m_owner.firstYear() + row) + "年";
        case Column::Month:
            return std::to_string(row + 1) + "月";
        case Column::Day:
            return std::to_string(row + 1) + "日";
        case Column::Hour:
            return twoDigits(row);
        case Column::Minute:
            // A minute row shows its minute, not its index: row 3 at an interval of 15 reads "45".
            return twoDigits(row * m_owner.m_minuteInterval);
        case Column::CountHours:
            return std::to_string(row) + "小时";
        case Column::CountMinutes:
            return std::to_string(row * m_owner.m_minuteInterval) + "分钟";
        }
        return {};
    }

    // Any wheel's turn makes the owner reread all the wheels, not only the one that moved.
    void didSelectRow(PickerView&, int, int) override { m_owner.wheelChanged(); }

private:
    // The component index is the position in columns(); at() throws for one outside it.
    Column column(int component) const { return m_owner.columns().at(component); }

    DatePicker& m_owner;
};

DatePicker::DatePicker() { setUp(); }

DatePicker::DatePicker(const Rect& frame)
    : Control(frame)
{
    setUp();
}

DatePicker::~DatePicker() = default;

// setMode comes last because showDate needs the picker and its data source in place. The picker is
// first sized to the bounds at construction and resized in layoutSubviews.
void DatePicker::setUp()
{
    m_date = foundation::Clock::now();
    m_wheels = std::make_shared<Wheels>(*this);
    m_picker = std::make_shared<PickerView>(Rect(0, 0, bounds().width(), bounds().height()));
    m_picker->setDataSource(m_wheels);
    m_picker->setDelegate(m_wheels);
    setMode(m_mode);
}

// The position of each column in the returned list is its component index on the picker.
std::vector<DatePicker::Column> DatePicker::columns() const
{
    switch (m_mode) {
    case DatePickerMode::Time:
        return { Column::Hour, Column::Minute };
    case DatePickerMode::Date:
        return { Column::Year, Column::Month, Column::Day };
    case DatePickerMode::DateAndTime:
        return { Column::Year, Column::Month, Column::Day, Column::Hour, Column::Minute };
    case DatePickerMode::CountDownTimer:
        return { Column::CountHours, Column::CountMinutes };
    }
    return {};
}

int DatePicker::firstYear() const { return m_minimumDate ? toLocal(*m_minimumDate).year : defaultFirstYear; }

int DatePicker::lastYear() const
{
    // The max keeps at least one year row when the maximum date's year is before the first year.
    return std::max(firstYear(), m_maximumDate ? toLocal(*m_maximumDate).year : defaultLastYear);
}

DatePicker::TimePoint DatePicker::clamped(TimePoint date) const
{
    // The minimum is applied first, so when the minimum lies after the maximum the result is the
    // maximum.
    if (m_minimumDate && date < *m_minimumDate)
        date = *m_minimumDate;
    if (m_maximumDate && date > *m_maximumDate)
        date = *m_maximumDate;
    return date;
}

void DatePicker::setMode(DatePickerMode mode)
{
    m_mode = mode;
    // The combined mode gets a 17-point font because it has five wheels; the others get 21.
    // showDate then rebuilds the wheels for the new columns.
    m_picker->setFont(Font::systemFont(mode == DatePickerMode::DateAndTime ? 17 : 21));
    showDate();
}

void DatePicker::setDate(TimePoint date, bool animated)
{
    m_date = clamped(date);
    showDate();
}

void DatePicker::setMinimumDate(std::optional<TimePoint> date)
{
    m_minimumDate = date;
    // Re-clamps the stored date against the new bound; an empty optional removes that bound.
    m_date = clamped(m_date);
    showDate();
}

void DatePicker::setMaximumDate(std::optional<TimePoint> date)
{
    m_maximumDate = date;
    m_date = clamped(m_date);
    showDate();
}

void DatePicker::setMinuteInterval(int minutes)
{
    // Accepts only 1, 2, 3, 4, 5, 6, 10, 12, 15, 20 or 30; a value such as 7 leaves the interval
    // as it was.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0)
        return;
    m_minuteInterval = minutes;
    showDate();
}

void DatePicker::setCountDownDuration(double seconds)
{
    // Capped one second short of a day, so the hour row never passes 23.
    m_countDownDuration = std::clamp(seconds, 0.0, 24 * 3600.0 - 1);
    showDate();
}

void DatePicker::showDate()
{
    // Reloads first so the row counts match the current mode and date before any row is selected.
    m_picker->reloadAllComponents();
    auto fields = toLocal(m_date);
    auto wheels = columns();
    for (int component = 0; component < static_cast<int>(wheels.size()); ++component) {
        int row = 0;
        switch (wheels[component]) {
        case Column::Year:
            row = fields.year - firstYear();
            break;
        case Column::Month:
            row = fields.month - 1;
            break;
        case Column::Day:
            row = fields.day - 1;
            break;
        case Column::Hour:
            row = fields.hour;
            break;
        case Column::Minute:
            // Minutes between steps land on the row below: minute 47 at an interval of 15 selects
            // row 3, which reads 45.
            row = fields.minute / m_minuteInterval;
            break;
        case Column::CountHours:
            row = static_cast<int>(m_countDownDuration) / 3600;
            break;
        case Column::CountMinutes:
            // Example: 5400 seconds gives 5400 % 3600 = 1800, /60 = 30 minutes, /5 = row 6 at an
            // interval of 5.
            row = static_cast<int>(m_countDownDuration) % 3600 / 60 / m_minuteInterval;
            break;
        }
        m_picker->selectRow(row, component, false);
    }
    setNeedsDisplay();
}

void DatePicker::wheelChanged()
{
    // Keeps the picker alive while the ValueChanged handlers run; the handlers may drop the last
    // other reference.
    auto protect = weak_from_this().lock();
    auto wheels = columns();
    // Starts from the stored date, so the fields that have no wheel in this mode keep their
    // values, such as the date in Time mode.
    auto fields = toLocal(m_date);
    int countHours = 0;
    int countMinutes = 0;
    for (int component = 0; component < static_cast<int>(wheels.size()); ++component) {
        // The max treats a component with no selected row (a negative index) as row 0.
        int row = std::max(0, m_picker->selectedRowInComponent(component));
        switch (wheels[component]) {
        case Column::Year:
            fields.year = firstYear() + row;
            break;
        case Column::Month:
            fields.month = row + 1;
            break;
        case Column::Day:
            fields.day = row + 1;
            break;
        case Column::Hour:
            fields.hour = row;
            fields.second = 0;
            break;
        case Column::Minute:
            fields.minute = row * m_minuteInterval;
            fields.second = 0;
            break;
        case Column::CountHours:
            countHours = row;
            break;
        case Column::CountMinutes:
            countMinutes = row * m_minuteInterval;
            break;
        }
    }
    if (m_mode == DatePickerMode::CountDownTimer) {
        // The wheels cannot stop at zero; they settle on the shortest count-down instead.
        int seconds = countHours * 3600 + countMinutes * 60;
        // With an interval of 5, a zero count becomes 300 seconds.
        m_countDownDuration = seconds > 0 ? seconds : m_minuteInterval * 60;
    } else {
        // Turning 31 January to February in 2023 leaves day 31, which this brings back to 28.
        fields.day = std::min(fields.day, daysInMonth(fields.year, fields.month));
        m_date = clamped(fromLocal(fields));
    }
    // Turns the wheels to the clamped value, so a wheel moved past the range snaps back before
    // ValueChanged is sent.
    showDate();
    sendActions(ControlEvent::ValueChanged);
}

// A view cannot take subviews while it is being made, so the wheels join it once it is in use.
void DatePicker::attachPicker()
{
    // A view that no shared_ptr owns yet has an expired weak reference, so the picker is added
    // only after that, and only once.
    if (!weak_from_this().expired() && m_picker->superview().get() != this)
        addSubview(m_picker);
}

std::shared_ptr<PickerView> DatePicker::pickerView()
{
    attachPicker();
    return m_picker;
}

std::shared_ptr<View> DatePicker::hitTest(Point point)
{
    attachPicker();
    // The wheels take the touches, not the control around them.
    return View::hitTest(point);
}

void DatePicker::didMoveToSuperview() { attachPicker(); }

void DatePicker::layoutSubviews()
{
    attachPicker();
    Control::layoutSubviews();
    // The wheels fill the whole control.
    m_picker->setFrame({ 0, 0, bounds().width(), bounds().height() });
}

}
