// Forms as a resident types into them: the field in focus is scrolled above the keyboard and the bar on it,
// whichever form it is and wherever in the form it lies; the form comes back when the keyboard goes.
#include "neighbourhood/flea/FleaMarketPublishViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/publish/HousesServicesBuildingInfoViewControllerTableViewCell.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/neighbourhood/FleaMarketFixture.h"

#include <functional>

namespace {

using namespace fleatest;

class FormKeyboard : public FleaMarketFixture {
protected:
    // The house form's text field of a row on screen.
    static std::shared_ptr<ui::View> houseField(HousesServicesBuildingInfoViewController& form, int section, int row)
    {
        auto cell = std::dynamic_pointer_cast<HousesServicesBuildingInfoViewControllerTableViewCell>(
            form.table()->cellForRowAtIndexPath({ section, row }));
        return cell ? cell->inPutText() : nullptr;
    }

    static ui::Rect inWindow(const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); }

    // Taps the input as the resident does, checks that it ends above the keyboard's bar and below the
    // navigation bar, types, and leaves it.
    void typeAbove(const std::shared_ptr<ui::View>& input, const std::string& what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(input);
        ASSERT_TRUE(harness.tap(input));
        ASSERT_TRUE(ui::Keyboard::isVisible());
        double keyboardTop = window->bounds().height() - ui::Keyboard::height();
        auto frame = inWindow(*input);
        EXPECT_LE(frame.maxY(), keyboardTop - 44) << "the field ends above the keyboard and its bar";
        EXPECT_GE(frame.minY(), 64) << "and below the navigation bar";
        ASSERT_TRUE(harness.type("12"));
        harness.snapshot("form-keyboard-" + what);
        input->resignFirstResponder();
        EXPECT_FALSE(ui::Keyboard::isVisible());
    }
};

TEST_F(FormKeyboard, TheHouseFormScrollsEachFieldAboveTheKeyboard)
{
    auto form = show(std::make_shared<HousesServicesBuildingInfoViewController>());
    auto table = form->table();
    // 楼层 lies where the keyboard comes up.
    auto floor = houseField(*form, 0, 4);
    ASSERT_TRUE(floor);
    ASSERT_GT(inWindow(*floor).maxY(), window->bounds().height() - ui::Keyboard::height() - 44);
    typeAbove(floor, "floor");
    EXPECT_EQ(form->sec1Data()[4], "12");
    EXPECT_LE(table->contentOffset().y, table->maximumContentOffset().y) << "back within the form";

    // The last text row of the form, the contact's phone.
    table->scrollToRowAtIndexPath({ 1, 1 }, ui::TableViewScrollPosition::Bottom, false);
    window->layoutIfNeeded();
    typeAbove(houseField(*form, 1, 1), "phone");
    EXPECT_EQ(form->sec2Data()[1], "12");
}

TEST_F(FormKeyboard, TheFleaMarketFormScrollsItsDescriptionAboveTheKeyboard)
{
    auto form = show(std::make_shared<FleaMarketPublishViewController>());
    typeAbove(form->wareDesc(), "flea-description");
    EXPECT_EQ(form->wareDesc()->text(), "12");
}

}
