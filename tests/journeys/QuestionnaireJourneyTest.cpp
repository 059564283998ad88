#include "app/AppConfig.h"
#include "app/AppDelegate.h"
#include "app/AppToast.h"
#include "app/LoginConfig.h"
#include "app/MainViewController.h"
#include "boot/RegisterScreens.h"
#include "home/questionnaires/QuestionContentListCell.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/questionnaires/QuestionSurveyJoinViewController.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LoadFailureView.h"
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

    // Hub → "问卷调查".
    std::shared_ptr<QuestionnaireSurveyViewController> openTheList(ui::NavigationController& hub)
    {
        EXPECT_TRUE(harness.tapText("问卷调查"));
        settle();
        auto list = std::dynamic_pointer_cast<QuestionnaireSurveyViewController>(hub.topViewController());
        EXPECT_TRUE(list);
        return list;
    }

    // Hub → "问卷调查" → the first questionnaire's join button → one answer of each kind.
    std::shared_ptr<QuestionContentListViewController> answerFromTheHub(
        ui::NavigationController& hub, const std::string& text, bool snapshots = false)
    {
        openTheList(hub);
        if (snapshots)
            harness.snapshot("questionnaire-list");
        EXPECT_TRUE(harness.tapText("参与调查"));
        settle();
        return answer(hub, text, snapshots);
    }

    // One answer of each kind on the answering page at the top of the hub.
    std::shared_ptr<QuestionContentListViewController> answer(
        ui::NavigationController& hub, const std::string& text, bool snapshots = false)
    {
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

    // The operator takes one answer per resident: the list says so of the questionnaire answered, with the operator's
    // reason, and offers nothing to fill in; the estate's other questionnaires are still offered.
    AppToast::shareInstance()->removeFromSuperview();
    auto list = openTheList(*hub);
    ASSERT_TRUE(list);
    EXPECT_FALSE(harness.findByText("参与调查")) << "the questionnaire answered is not offered again";
    EXPECT_TRUE(harness.findByText(QuestionnaireService::kAnsweredReason));
    auto spent = std::dynamic_pointer_cast<ui::Button>(harness.findByText("已参与"));
    ASSERT_TRUE(spent);
    EXPECT_FALSE(spent->isEnabled());
    harness.snapshot("questionnaire-list-answered");
    ASSERT_TRUE(harness.tapText("小区停车位规划意见征集"));
    EXPECT_TRUE(harness.findByText("参与调查")) << "another questionnaire";
    EXPECT_FALSE(harness.findByText(QuestionnaireService::kAnsweredReason));

    // An answering page reached another way (the join page) is refused at submission, keeping its answers.
    auto join = std::make_shared<QuestionSurveyJoinViewController>();
    join->setQid("Q701");
    hub->pushViewController(join, false);
    settle();
    ASSERT_TRUE(harness.tapText("开始调查"));
    settle();
    page = answer(*hub, "再提一次");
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

// A questionnaire whose questions did not come is said with 重新加载 and offers nothing to submit: never a blank
// page whose 提交 sends an empty answer sheet, is told "问卷提交成功" and locks the resident out. The operator
// itself refuses an answer sheet that leaves its questions unanswered, and the app says that refusal.
TEST_F(QuestionnaireJourney, AQuestionnaireThatDidNotComeIsSaidAndCannotBeSubmitted)
{
    auto hub = launchToTheHub();
    ASSERT_TRUE(hub);
    server.handle(QuestionnaireService::kDetailPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/plain", "no questionnaire today" };
    });
    auto join = std::make_shared<QuestionSurveyJoinViewController>();
    join->setQid("Q701");
    hub->pushViewController(join, false);
    settle();
    ASSERT_TRUE(harness.tapText("开始调查"));
    settle();
    auto page = std::dynamic_pointer_cast<QuestionContentListViewController>(hub->topViewController());
    ASSERT_TRUE(page);
    auto& table = *page->questioncontentTableView();
    EXPECT_TRUE(table.showsLoadFailure()) << "the page says the questionnaire did not come";
    EXPECT_EQ(table.loadFailureView()->text(), kServiceFailureText) << "the service answered, but no questionnaire";
    EXPECT_EQ(toastText(), kServiceFailureText);
    EXPECT_TRUE(page->questionDetailList().empty());
    EXPECT_TRUE(page->commitButton()->isHidden()) << "nothing to submit";
    EXPECT_FALSE(harness.findByText("提交", { .root = page->view().get() }));
    harness.snapshot("questionnaire-did-not-come");
    page->commitClick();
    settle();
    EXPECT_TRUE(services.module<QuestionnaireService>().answers().empty()) << "no answer sheet went out";

    // Asked again with the operator answering, the questions come and may be answered.
    services.install(server);
    AppToast::shareInstance()->removeFromSuperview();
    ASSERT_TRUE(harness.tap(table.loadFailureView()->retryButton()));
    settle();
    EXPECT_FALSE(table.showsLoadFailure());
    ASSERT_EQ(page->questionDetailList().size(), 3u);
    EXPECT_FALSE(page->commitButton()->isHidden());
    hub->popToRootViewController(false);
    settle();

    // A detail that shows one question of three: the app's check passes, the operator refuses the sheet, and the
    // page says the operator's reason and keeps the answers; the questionnaire is still open to the resident.
    server.handle(QuestionnaireService::kDetailPath, [](const operatorstub::RecordedRequest&) {
        return operatorstub::Reply { 200, "text/xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><subject><subjectId>S7011</subjectId><title>保洁</title>"
            "<type>0</type><element><elementId>E70112</elementId><title>满意</title></element></subject></list>" };
    });
    join = std::make_shared<QuestionSurveyJoinViewController>();
    join->setQid("Q701");
    hub->pushViewController(join, false);
    settle();
    ASSERT_TRUE(harness.tapText("开始调查"));
    settle();
    page = std::dynamic_pointer_cast<QuestionContentListViewController>(hub->topViewController());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->questionDetailList().size(), 1u);
    ASSERT_TRUE(harness.tapText("满意"));
    ASSERT_TRUE(harness.tap(page->commitButton()));
    settle();
    EXPECT_EQ(toastText(), QuestionnaireService::kIncompleteReason);
    EXPECT_EQ(hub->topViewController(), page);
    EXPECT_TRUE(services.module<QuestionnaireService>().answers().empty());
    services.install(server);
    hub->popToRootViewController(false);
    settle();
    auto list = openTheList(*hub);
    ASSERT_TRUE(list);
    EXPECT_TRUE(harness.findByText("参与调查")) << "the questionnaire is still open to the resident";
    EXPECT_FALSE(harness.findByText("已参与"));
}
}
