/*
 * Checks that a service row shows its picture with the name beside it or, without a picture, a
 * second name label in the picture's place. One row is refilled for every case, as a reused row
 * would be. Filling the row from a service order shows the placeholder image while the picture
 * loads.
 */
#include "orders/PersonalCenterMyOrderServiceDetailCell.h"
#include "orders/records/ServiceOrderModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OrderServiceRow, ANameTakesThePicturesPlaceWhenThereIsNoPicture)
{
    testsupport::TestHome home;
    struct Case {
        std::string picture;
        bool pictured;
    };
    auto row = PersonalCenterMyOrderServiceDetailCell::make();
    // The same row, filled in turn, as a reused row is.
    for (auto& c : { Case { "service/clean.jpg", true }, Case { "", false }, Case { "service/fix.jpg", true } }) {
        // Each fill must set every view's visibility, so an empty picture after a picture hides
        // the icon and a later picture shows it again.
        row->setCellText(c.picture, "家电清洗", "2");
        EXPECT_EQ(row->icon()->isHidden(), !c.pictured) << c.picture;
        EXPECT_EQ(row->line()->isHidden(), !c.pictured) << c.picture;
        EXPECT_EQ(row->service()->isHidden(), !c.pictured) << c.picture;
        EXPECT_EQ(row->service1()->isHidden(), c.pictured) << c.picture;
        EXPECT_EQ(row->service()->text(), "家电清洗");
        EXPECT_EQ(row->service1()->text(), "家电清洗");
        EXPECT_EQ(row->num()->text(), "数量:2");
    }
    ServiceOrderModel order;
    order.orderBase.filePath = "service/order.jpg";
    row->setCell(order);
    EXPECT_EQ(row->icon()->image().name(), "DefaultImg") << "the placeholder until the picture comes";
}

}
