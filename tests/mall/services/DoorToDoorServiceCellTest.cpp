/*
 * Checks the door-to-door service row: tag colours taken in turn from a count shared by the whole
 * process, a tag mask that rounds only one corner, and the row's height, name text and placeholder
 * picture.
 */
#include "mall/services/DoorToDoorServiceTableViewCell.h"
#include "mall/services/ServiceList.h"
#include "platform/ui/CornerMaskView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// The colour index is (first + i) % 3; for example, first = 5 gives rows the colours 2, 0, 1, 2,
// so row 0 and row 3 always match.
TEST(DoorToDoorServiceCell, TagsCycleBlueOrangePinkInTheOrderRowsAreMade)
{
    testsupport::TestHome home;
    const std::vector<ui::Color> cycle { ui::Color::rgb255(44, 152, 237), ui::Color::rgb255(246, 131, 29),
        ui::Color::rgb255(221, 48, 118) };
    // Rows made earlier in this process have moved the shared count on; the cycle continues from there.
    auto first = DoorToDoorServiceTableViewCell::styledRows();
    std::vector<std::shared_ptr<DoorToDoorServiceTableViewCell>> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back(DoorToDoorServiceTableViewCell::make());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i]->labelView()->fillColor(), cycle[(first + i) % 3]) << "row " << i;
    EXPECT_EQ(rows[0]->labelView()->fillColor(), rows[3]->labelView()->fillColor());
    EXPECT_EQ(DoorToDoorServiceTableViewCell::styledRows(), first + 4);

    // Filling a row again with other data keeps its colour.
    ServiceList service;
    service.serviceName = "家电清洗";
    // Loading new data must not advance the shared count or restyle the tag.
    rows[1]->loadCellData(service);
    EXPECT_EQ(rows[1]->labelView()->fillColor(), cycle[(first + 1) % 3]);
}

TEST(DoorToDoorServiceCell, OnlyTheTagsBottomRightCornerIsRounded)
{
    testsupport::TestHome home;
    auto row = DoorToDoorServiceTableViewCell::make();
    auto tag = row->labelView();
    EXPECT_EQ(tag->maskedCorners(), ui::CornerMaskView::BottomRight);
    EXPECT_DOUBLE_EQ(tag->maskRadius(), 5);

    // With an 80 × 28 frame and radius 5, the arc's centre is (75, 23), so every outline point
    // past it must lie 5 from that centre.
    tag->setFrame(ui::Rect(0, 0, 80, 28));
    auto outline = tag->maskOutline();
    auto has = [&](ui::Point point) {
        return std::any_of(outline.begin(), outline.end(), [&](const ui::Point& each) {
            return std::abs(each.x - point.x) < 1e-9 && std::abs(each.y - point.y) < 1e-9;
        });
    };
    EXPECT_TRUE(has({ 0, 0 }));
    EXPECT_TRUE(has({ 80, 0 }));
    EXPECT_TRUE(has({ 0, 28 }));
    EXPECT_FALSE(has({ 80, 28 })) << "the bottom-right corner is cut round";
    for (auto& point : outline) {
        if (point.x > 75 && point.y > 23) {
            EXPECT_NEAR(std::hypot(point.x - 75, point.y - 23), 5, 1e-9);
        }
    }
}

TEST(DoorToDoorServiceCell, ShowsTheNameAndThePlaceholderUntilThePictureComes)
{
    testsupport::TestHome home;
    auto row = DoorToDoorServiceTableViewCell::make();
    // The row height is 0.4 of the screen width, for example 150 on a 375-wide screen.
    EXPECT_DOUBLE_EQ(row->heightConstraint(), 0.4 * ui::Window::screenSize().width);
    ServiceList service;
    service.serviceName = "上门维修";
    service.serviceLogoUrl = "service/logo-unreachable.jpg";
    row->loadCellData(service);
    EXPECT_EQ(row->serviceNameLabel()->text(), "上门维修");
    // The logo path cannot load, so the placeholder image stays in place.
    EXPECT_EQ(row->serviceImageView()->image().name(), "HouseKeepSildeDefaultImg");
}

}
