#pragma once

#include "app/BaseViewController.h"
#include "app/UVCustomDatePickerView.h"

#include <string>

// The visitor pass's visit-time page. Only the date-time picker's answer is here yet.
class TimeViewController : public BaseViewController, public giveTimeDelegate {
public:
    std::string className() const override { return "TimeViewController"; }

    // The picker's text ("yyyy-MM-dd HH:mm") after every wheel change, allowed or in the past.
    void giveTimeString(const std::string& time) override { m_chosenTime = time; }
    const std::string& chosenTime() const { return m_chosenTime; }

private:
    std::string m_chosenTime;
};
