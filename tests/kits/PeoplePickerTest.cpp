#include "platform/media/PeoplePickerController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace media;

namespace {

class Recorder : public PeoplePickerControllerDelegate {
public:
    void didSelectPerson(PeoplePickerController&, const Contact& person, std::optional<size_t> phone) override
    {
        picked.push_back(person.lastName + person.firstName + "/"
            + (phone ? person.phones.at(*phone) : std::string("-")));
    }
    void didCancel(PeoplePickerController&) override { picked.push_back("cancel"); }
    std::vector<std::string> picked;
};

class PeoplePicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        PeoplePickerController::setContacts({ { "张", "三", { "13900000000", "0571-1" } }, { "", "Lee", {} } });
        picker->setDelegate(recorder);
    }
    void TearDown() override { PeoplePickerController::setContacts({}); }

    // The picker's rows, top to bottom.
    std::vector<std::shared_ptr<ui::Button>> rows()
    {
        std::vector<std::shared_ptr<ui::Button>> found;
        for (auto& child : picker->view()->subviews()) {
            if (!std::dynamic_pointer_cast<ui::ScrollView>(child))
                continue;
            for (auto& row : child->subviews()) {
                if (auto button = std::dynamic_pointer_cast<ui::Button>(row))
                    found.push_back(button);
            }
        }
        return found;
    }

    std::shared_ptr<PeoplePickerController> picker { std::make_shared<PeoplePickerController>() };
    std::shared_ptr<Recorder> recorder { std::make_shared<Recorder>() };
};

TEST_F(PeoplePicker, OneRowPerNumberAndOneForAPersonWithout)
{
    auto shown = rows();
    ASSERT_EQ(shown.size(), 3u);
    for (auto& row : shown)
        row->sendActions(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(recorder->picked, (std::vector<std::string> { "张三/13900000000", "张三/0571-1", "Lee/-" }));
}

TEST_F(PeoplePicker, PlacesPastTheBookAreIgnored)
{
    picker->pick(2, std::nullopt);
    picker->pick(0, 2);
    picker->cancel();
    EXPECT_EQ(recorder->picked, (std::vector<std::string> { "cancel" }));
}

}
