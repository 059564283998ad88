/*
 * Drives a group-buy tile's count-down on the fixture's fixed clock. load feeds a WaresList with a
 * limit end time into the cell, shown joins the day label and the three figure buttons, and
 * harness.advanceClock moves time so the cell's timer ticks. The tests check the figures, whether
 * a timer exists, that the time-out callback runs once, and that the clear-timer notice, reuse, a
 * groupon refill and the cell's release each stop the timer.
 */
#include "groupbuy/GroupBuyCollectionViewCell.h"
#include "groupbuy/GrouponList.h"
#include "mall/WaresList.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "tests/groupbuy/GroupbuyPageFixture.h"

namespace {

using namespace groupbuytest;

class GroupBuyTile : public GroupbuyPageFixture {
protected:
    void SetUp() override
    {
        GroupbuyPageFixture::SetUp();
        setClock("2026-12-13 10:00:00");
        cell = GroupBuyCollectionViewCell::make();
        // Counts how often the cell reports its end, so a test can tell the time-out ran exactly
        // once.
        cell->groupBuyTimeOutBlock = [this] { ++timeOuts; };
    }

    void load(const std::string& limitEndTime)
    {
        WaresList goods;
        goods.initWithDictionary({ { "goodsName", "限时抢购" }, { "goodsUrl", "goods/milk.jpg" },
            { "limitEndTime", limitEndTime } });
        cell->loadCellData(goods);
    }

    std::string shown() const
    {
        // Reads each figure button's title in the Normal state, the one the tests compare.
        return cell->daysLabel()->text() + " " + cell->hourBtn()->title(ui::Normal) + " "
            + cell->minuteBtn()->title(ui::Normal) + " " + cell->secondBtn()->title(ui::Normal);
    }

    std::shared_ptr<GroupBuyCollectionViewCell> cell;
    int timeOuts { 0 };
};

TEST_F(GroupBuyTile, ShowsDaysAndTwoDigitFigures)
{
    struct Case {
        const char* end;
        const char* shown;
        bool counting;
    } cases[] {
        { "2026-12-14 12:03:04", "1天 02 03 04", true },
        { "2026-12-24 10:00:00", "11天 00 00 00", true },
        // A passed end shows zeros, never negative figures; its first tick stops the timer.
        { "2026-12-13 09:59:55", "0天 00 00 00", true },
        { "next week", "0天 00 00 00", false },
    };
    for (auto& c : cases) {
        load(c.end);
        EXPECT_EQ(shown(), c.shown) << c.end;
        // A non-null timer means the tile is counting: a passed end still starts one, stopped on
        // its first tick, while an end that does not parse starts none.
        EXPECT_EQ(cell->updateTimer() != nullptr, c.counting) << c.end;
        EXPECT_EQ(cell->nameLabel()->text(), "限时抢购");
    }
}

TEST_F(GroupBuyTile, CountsDownToTheEndOnce)
{
    // Half a second past the whole: the figures are cut, not rounded.
    foundation::Clock::advance(std::chrono::milliseconds(500));
    // With the clock half a second past the whole and the end three whole seconds after it, 2.5 s
    // are left and cut to 02; one second on, 1.5 s shows 01; three more pass the end, so the
    // figures read zeros, the timer is gone and the callback has run.
    load("2026-12-13 10:00:03");
    EXPECT_EQ(shown(), "0天 00 00 02");
    harness.advanceClock(1);
    EXPECT_EQ(shown(), "0天 00 00 01");
    harness.advanceClock(3);
    EXPECT_EQ(shown(), "0天 00 00 00");
    EXPECT_FALSE(cell->updateTimer());
    EXPECT_EQ(timeOuts, 1);
    harness.advanceClock(3);
    EXPECT_EQ(timeOuts, 1) << "the time-out runs once";
}

TEST_F(GroupBuyTile, StopsOnTheHomePagesNoticeReuseAndRefill)
{
    load("2026-12-20 10:00:00");
    ASSERT_TRUE(cell->updateTimer());
    // The notice stops the timer at once, and the figures then stay as they were however far the
    // clock moves.
    foundation::NotificationCenter::defaultCenter().post("ClearTimerNotification");
    EXPECT_FALSE(cell->updateTimer());
    auto frozen = shown();
    harness.advanceClock(2);
    EXPECT_EQ(shown(), frozen);

    load("2026-12-20 10:00:00");
    cell->prepareForReuse();
    EXPECT_FALSE(cell->updateTimer()) << "a reused tile counts for nothing it showed before";

    load("2026-12-20 10:00:00");
    GrouponList deal;
    deal.initWithDictionary({ { "goodsName", "团购" }, { "goodsUrl", "goods/rice.jpg" } });
    // Filling the tile with a groupon, which has no limit end time, stops the count left from the
    // earlier load.
    cell->loadCellDataForGroupon(deal);
    EXPECT_FALSE(cell->updateTimer());
    EXPECT_EQ(cell->nameLabel()->text(), "团购");

    load("2026-12-20 10:00:00");
    auto timer = cell->updateTimer();
    // Dropping the last reference to the cell must invalidate the timer it held and remove its
    // observer from the default centre.
    cell.reset();
    EXPECT_FALSE(timer->isValid()) << "a released tile leaves no timer";
    EXPECT_EQ(foundation::NotificationCenter::defaultCenter().observerCount("ClearTimerNotification"), 0u);
}

}
