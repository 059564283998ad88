#pragma once

#include "app/BaseViewController.h"
#include "neighbourhood/houses/viewingtimes/HouseLookTimeDateViewController.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Label;
}

class HousesLookTimeDelegate {
public:
    virtual ~HousesLookTimeDelegate() = default;
    virtual void selHousesLookTime(const std::string& text) = 0;
};

// "我来定看房时间": the weekdays (from the weekday page), a start and an end hour (" 1:00" to "24:00"). The
// confirm button hands back the weekdays, then " " and the start, then "-" and the end, each part only when
// chosen; with nothing chosen it does nothing, and an end hour not after the start hour is refused with a toast.
class HousesLookTimeViewController : public BaseViewController, public HouseLookTimeDateDelegate {
public:
    static constexpr int StartSheetTag = 256;
    static constexpr int EndSheetTag = 257;
    static constexpr const char* StartPrompt = "开始时间";
    static constexpr const char* EndPrompt = "结束时间";
    static constexpr const char* EndNotAfterStart = "结束时间须晚于开始时间";

    std::string className() const override { return "HousesLookTimeViewController"; }

    void setDelegate(std::weak_ptr<HousesLookTimeDelegate> delegate) { m_delegate = std::move(delegate); }

    void viewDidLoad() override;

    void clickDateSelect();
    void clickStartTimeSel();
    void clickEndTimeSel();
    void clickOk();
    // The hour text of a sheet's button 0 to 23: " 1:00" to "24:00".
    static std::string hourText(int index);
    std::string composedText() const;

    void selHouseLookTimeDate(const std::string& text) override;

    const std::shared_ptr<ui::Label>& dateLabel() const { return m_dateLabel; }
    const std::shared_ptr<ui::Label>& timeStartLabel() const { return m_timeStartLabel; }
    const std::shared_ptr<ui::Label>& timeEndLabel() const { return m_timeEndLabel; }
    const std::shared_ptr<ui::Button>& okButton() const { return m_okButton; }

private:
    std::shared_ptr<HousesLookTimeViewController> self();
    std::shared_ptr<ui::Label> addRow(double top, const std::string& caption, void (HousesLookTimeViewController::*action)());
    void showHours(int tag);

    std::weak_ptr<HousesLookTimeDelegate> m_delegate;
    std::shared_ptr<ui::Label> m_dateLabel, m_timeStartLabel, m_timeEndLabel;
    std::shared_ptr<ui::Button> m_okButton;
    // The chosen hours, 0 for " 1:00" to 23 for "24:00".
    std::optional<int> m_startHour, m_endHour;
};
