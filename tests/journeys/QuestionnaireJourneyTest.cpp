#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "boot/RegisterScreens.h"
#include "home/questionnaires/QuestionContentListCell.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "server/MarketingService.h"
#include "server/OperatorServices.h"
#include "server/QuestionnaireService.h"
#include "server/StandInServer.h"
#include "tests/app/AppTestSupport.h"
#include "tests/journeys/SignedInJourney.h"
#include "tests/support/TestHome.h"
#include "tests/support/ui/UiHarness.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using operatorstub::QuestionnaireService;

// The demo resident answers the estate's satisfaction questionnaire from the butler hub, against the
// stand-in operator with its service modules and demo data.
class QuestionnaireJourney : public journeytest::SignedInJourney {
protected:
    Record signedInUser() const override
    {
        auto user = SignedInJourney::signedInUser();
        user["ownerPhone"] = "13800138000";
        user["ownerCall"] = "13800138000";
        return user;
    }

    std::shared_ptr<ui::NavigationController> launchToTheHub()
    {
        launch();
        return openTab(1);
    }

    // Hub → "问卷调查" → the first questionnaire's join button → one answer of each kind.
    std::shared_ptr<QuestionContentListViewController> answerFromTheHub(
        ui::NavigationController& hub, const std::string& text, bool snapshots = false)
    {
        EXPECT_TRUE(harness.tapText("问卷调查"));
        settle();
        EXPECT_TRUE(std::dynamic_pointer_cast<QuestionnaireSurveyViewController>(hub.topViewController()));
        if (snapshots)
            harness.snapshot("questionnaire-list");
        EXPECT_TRUE(harness.tapText("参与调查"));
        settle();
        auto page = std::dynamic_pointer_cast<QuestionContentListViewController>(hub.topViewController());
        if (!page)
            return nullptr;
        EXPECT_TRUE(harness.tapText("满意"));
        EXPECT_TRUE(harness.tapText("快递代收"));
        EXPECT_TRUE(harness.tapText("社区活动"));
        auto& table = *page->questioncontentTableView();
        table.scrollToRowAtIndexPath(ui::IndexPath { 2, 0 }, ui::TableViewScrollPosition::Bottom, false);
        app->window()->layoutIfNeeded();
        auto free = std::dynamic_pointer_cast<QuestionContentListCell>(table.cellForRowAtIndexPath(ui::IndexPath { 2, 0 }));
        EXPECT_TRUE(free);
        if (free) {
            EXPECT_TRUE(harness.tap(free->textView()));
            EXPECT_TRUE(harness.type(text));
            free->textView()->resignFirstResponder();
        }
        settle();
        if (snapshots)
            harness.snapshot("questionnaire-answering");
        return page;
    }

    static std::string toastText()
    {
        auto toast = AppToast::shareInstance();
        return toast->superview() ? toast->textLabel()->text() : std::string();
    }

};

TEST_F(QuestionnaireJourney, AcceptedAnswersReturnToTheHubARefusalKeepsThem)
{
    auto hub = launchToTheHub();
    ASSERT_TRUE(hub);
    auto hubRoot = hub->topViewController();
    auto page = answerFromTheHub(*hub, "电梯里加装空调", true);
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.tap(page->commitButton()));
    settle();
    EXPECT_EQ(hub->topViewController(), hubRoot);
    EXPECT_EQ(toastText(), "问卷提交成功");
    auto answers = services.module<QuestionnaireService>().answers();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(answers[0].questContent),
        (nlohmann::json { { "S7011", "E70112" }, { "S7012", "E70121,E70124" }, { "S7013", "电梯里加装空调" } }));
    EXPECT_EQ(answers[0].userName, "李雷");
    EXPECT_EQ(answers[0].phone, "13800138000");

    // The operator takes one answer per resident: the second is refused and the page keeps its answers.
    AppToast::shareInstance()->removeFromSuperview();
    page = answerFromTheHub(*hub, "再提一次");
    ASSERT_TRUE(page);
    ASSERT_TRUE(harness.tap(page->commitButton()));
    settle();
    EXPECT_EQ(toastText(), QuestionnaireService::kAnsweredReason) << "the operator's reason, not a bare failure";
    EXPECT_EQ(hub->topViewController(), page);
    EXPECT_EQ(page->questionDetailList().at(2)->content, "再提一次");
    EXPECT_TRUE(page->questionDetailList().at(0)->elements.at(1)->isSelected);
    EXPECT_EQ(services.module<QuestionnaireService>().answers().size(), 1u);
    harness.snapshot("questionnaire-refused");
}

}
