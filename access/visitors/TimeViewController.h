#pragma once

#include "app/UVCustomDatePickerView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
}

// The visit time page: the date-time picker and "选择时间", which hands the chosen time ("yyyy-MM-dd HH:mm")
// to the callback and goes back. A plain screen: the navigation bar's own back button, no title.
class TimeViewController : public ui::ViewController, public giveTimeDelegate {
public:
    using SelectTime = std::function<void(const std::string& time)>;

    std::string className() const override { return "TimeViewController"; }

    void viewDidLoad() override;

    // Optional: without it "选择时间" only goes back.
    void setSelectTime(SelectTime selectTime) { m_selectTime = std::move(selectTime); }

    // The picker's text after every wheel change, allowed or in the past.
    void giveTimeString(const std::string& time) override { m_timer = time; }
    // Hands the latest picked time to the callback, or the current minute when no wheel was moved.
    void giveValueClick();

    const std::string& timer() const { return m_timer; }
    std::shared_ptr<UVCustomDatePickerView> pickerView() const { return m_pickerView; }
    std::shared_ptr<ui::Button> confirmButton() const { return m_confirmButton; }

private:
    SelectTime m_selectTime;
    std::string m_timer;
    std::shared_ptr<UVCustomDatePickerView> m_pickerView;
    std::shared_ptr<ui::Button> m_confirmButton;
};
