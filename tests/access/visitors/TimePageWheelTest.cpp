/*
 * Checks that the visit-time page, as the picker's delegate, receives each time turned on the
 * wheels, including while a finger is still down, and is not called after it has been destroyed.
 */
#include "access/visitors/TimeViewController.h"
#include "tests/app/DatePickerFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace datepickertest;

TEST_F(DatePickerTest, TheVisitTimePageKeepsEveryChosenTime)
{
    start("2024-03-15 10:30:00");
    auto page = std::make_shared<TimeViewController>();
    picker->setWMdelegate(page);
    turn(Wheel::Day, 40);
    EXPECT_EQ(page->timer(), "2024-03-16 10:30");
    auto finger = turn(Wheel::Hour, -38, false);
    EXPECT_EQ(page->timer(), "2024-03-16 09:30") << "while the finger is still down";
    release(finger);

    // Dropping the only strong reference destroys the page. The picker must then update its own
    // label and must not call the page.
    page.reset();
    turn(Wheel::Minute, 40);
    EXPECT_EQ(picker->nowPickerShowTimeLabel()->text(), "2024-03-16 09:31") << "a page that is gone is not told";
}


}
