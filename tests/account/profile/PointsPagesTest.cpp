/*
 * Tests the points page and the rules page it opens. The points page shows the member level and
 * points from the record that `LoginConfig` stored, and it shows the avatar handed over through
 * `setMyAvatar`, or the "head" placeholder when none was given. The rules page sends a GET with no
 * parameters to the rules path each time it appears and replaces its rows with the reply.
 * `rulesReply` builds XML bodies for the stub server, and `rows` reads the cell texts back.
 */
#include "account/profile/PersonalCenterIntegralRuleTableViewCell.h"
#include "account/profile/PersonalCenterIntegralRuleViewController.h"
#include "account/profile/PersonalCenterIntegralViewController.h"
#include "app/LoginConfig.h"
#include "app/RequestFailure.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/account/PickerTestSupport.h"
#include "tests/app/PhotoFixtures.h"

#include <optional>

namespace {

using namespace pickertest;

constexpr const char* kRulesPath = "kvtapp/rest/crmServiceInfo/getIntegralRulesDetail";

// Builds a list of `levels` entries, where entry i has id "r<i>", level i and minimum score i*500.
// For example, 3 gives scores 500, 1000 and 1500; 0 gives an empty list.
std::string rulesReply(int levels)
{
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>";
    for (int i = 1; i <= levels; ++i) {
        body += "<integralRules><irId>r" + std::to_string(i) + "</irId><membersLevel>" + std::to_string(i)
            + "</membersLevel><minimumScore>" + std::to_string(i * 500) + "</minimumScore></integralRules>";
    }
    return body + "</list>";
}

class PointsPagesTest : public PickerFixture {
protected:
    // The rules page above the points page, as the points page's button pushes it.
    std::shared_ptr<PersonalCenterIntegralRuleViewController> openRules()
    {
        auto points = std::make_shared<PersonalCenterIntegralViewController>();
        show(points, false);
        EXPECT_TRUE(harness.tapText("积分规则"));
        window->layoutIfNeeded();
        // The cast yields null if the tap did not push a rules page, which is why callers ASSERT
        // the result.
        return std::dynamic_pointer_cast<PersonalCenterIntegralRuleViewController>(navigation->topViewController());
    }

    // The texts of the rows on show, "level|points" each.
    static std::vector<std::string> rows(PersonalCenterIntegralRuleViewController& rules)
    {
        std::vector<std::string> shown;
        // Reads section 0 only; any cell that is not a rule cell is skipped.
        for (int row = 0; row < rules.table()->numberOfRowsInSection(0); ++row) {
            auto cell = std::dynamic_pointer_cast<PersonalCenterIntegralRuleTableViewCell>(
                rules.table()->cellForRowAtIndexPath({ 0, row }));
            if (cell)
                shown.push_back(cell->level()->text() + "|" + cell->minIntegral()->text());
        }
        return shown;
    }
};

TEST_F(PointsPagesTest, PointsPageShowsWhatTheLastSignInStored)
{
    struct Case {
        const char* name;
        Record user;
        const char* level;
        const char* points;
    };
    const Case cases[] = {
        { "level and points", { { "userId", "1001" }, { "membersLevel", "3" }, { "currentIntegral", "2480" } }, "LV.3",
            "2480" },
        { "neither stored", { { "userId", "1001" } }, "", "" },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores its record before building a new page, because the page reads what is
        // stored.
        LoginConfig::Instance().saveUserInfo(c.user, 2);
        auto points = std::make_shared<PersonalCenterIntegralViewController>();
        show(points, false);
        EXPECT_EQ(points->title(), "积分");
        EXPECT_EQ(points->membersLevel()->text(), c.level);
        EXPECT_EQ(points->currentIntegral()->text(), c.points);
        EXPECT_EQ(points->headIcon()->image().name(), "head") << "no avatar stored: the placeholder";
        // A corner radius of half the width makes the avatar round.
        EXPECT_EQ(points->headIcon()->cornerRadius(), points->headIcon()->frame().width() / 2);
        EXPECT_TRUE(points->headIcon()->clipsToBounds());
        // Only the case with stored values is snapshotted.
        if (c.level[0] != '\0')
            harness.snapshot("points-page");
    }
    // Checked after both cases: neither page instance sent a request.
    EXPECT_TRUE(server.requests().empty()) << "the page asks the server for nothing";
}

TEST_F(PointsPagesTest, AvatarHandedOverByTheOpenerIsShown)
{
    LoginConfig::Instance().saveUserInfo({ { "userId", "1001" }, { "filePath", "upload/head/me.jpg" } }, 2);
    auto points = std::make_shared<PersonalCenterIntegralViewController>();
    // A 40×30 image whose pixel size can be checked, since the stored `filePath` must not decide
    // what is shown.
    points->setMyAvatar(phototest::plainPhoto(40, 30, 0xFF2080E0));
    show(points, false);
    EXPECT_EQ(points->headIcon()->image().pixelWidth(), 40);
    EXPECT_EQ(points->headIcon()->image().pixelHeight(), 30);
}

TEST_F(PointsPagesTest, RulesShownAgainAreReplacedNotDoubled)
{
    server.script(kRulesPath, xmlReply(rulesReply(3)));
    auto rules = openRules();
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->title(), "积分规则");
    waitForRequests(kRulesPath, 1, *rules);
    auto request = server.lastRequestTo(kRulesPath);
    EXPECT_EQ(request->method, "GET");
    EXPECT_TRUE(request->params.empty());
    const std::vector<std::string> expected {
        "等级:     1|需要积分达到:     500",
        "等级:     2|需要积分达到:     1000",
        "等级:     3|需要积分达到:     1500",
    };
    EXPECT_EQ(rows(*rules), expected);
    harness.snapshot("points-rules-page");

    // Another page over it and back: the page appears a second time and asks again.
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    // Popping the covering page makes the rules page appear again, which sends the second request.
    navigation->popViewController(false);
    waitForRequests(kRulesPath, 2, *rules);
    // Three rows, not six: the second reply replaced the first.
    EXPECT_EQ(rules->ruleArray().size(), 3u);
    EXPECT_EQ(rows(*rules), expected);
}

TEST_F(PointsPagesTest, EmptyOrFailedRulesReplies)
{
    server.script(kRulesPath, xmlReply(rulesReply(2)));
    auto rules = openRules();
    ASSERT_TRUE(rules);
    waitForRequests(kRulesPath, 1, *rules);
    ASSERT_EQ(rules->ruleArray().size(), 2u);

    // A failed exchange keeps the rows and says so.
    server.script(kRulesPath, { .status = 500, .body = "<error/>" });
    // Fetches directly without reappearing, so each wait counts exactly one more request.
    rules->getIntegralRulesFromServer();
    waitForRequests(kRulesPath, 2, *rules);
    EXPECT_EQ(toastText(), kServiceFailureText);
    // The rows from the earlier reply survive the failure.
    EXPECT_EQ(rules->ruleArray().size(), 2u);

    // An empty list empties the table.
    server.script(kRulesPath, xmlReply("<?xml version=\"1.0\" encoding=\"UTF-8\"?><list/>"));
    rules->getIntegralRulesFromServer();
    waitForRequests(kRulesPath, 3, *rules);
    // An empty list clears both the data and the table.
    EXPECT_TRUE(rules->ruleArray().empty());
    EXPECT_EQ(rules->table()->numberOfRowsInSection(0), 0);
}

}
