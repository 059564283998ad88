/*
 * UI tests for the questionnaire pages, run on PropertyPagesFixture: harness taps and reads the
 * screen, and server records requests and answers through QuestionnaireService. The list page
 * loads the project's questionnaires and keeps one row expanded; its join button opens the
 * answering page with the questionnaire id and the user's name and phone. The answering page loads
 * the questions, records choices and free text, and posts them as one JSON object, staying put on
 * refusal. The join form fills itself from the signed-in user and checks the phone first. signIn,
 * signOut and server.handle set the scene, and each action is followed by settle() before
 * checking.
 */
#include "home/questionnaires/QuestionContentListCell.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/questionnaires/QuestionSurveyJoinViewController.h"
#include "home/questionnaires/QuestionnaireExtendTableViewCell.h"
#include "home/questionnaires/QuestionnaireSurveyViewController.h"
#include "platform/foundation/DateFormat.h"
#include "platform/render/Snapshot.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "server/QuestionnaireService.h"
#include "tests/home/PropertyPagesFixture.h"
#include "tests/render/Pixels.h"

#include <nlohmann/json.hpp>

namespace propertypages {
namespace {

    using operatorstub::QuestionnaireService;

    class QuestionnaireListTest : public PropertyPagesFixture {
    protected:
        // A fresh page for each call; its list request is already recorded right after the push,
        // as the first test checks.
        std::shared_ptr<QuestionnaireSurveyViewController> showList()
        {
            auto page = std::make_shared<QuestionnaireSurveyViewController>();
            push(page);
            return page;
        }

        // Heights in row order for section 0: 130 for the expanded row and 44 for the others.
        static std::vector<double> heights(QuestionnaireSurveyViewController& page)
        {
            std::vector<double> found;
            for (int row = 0; row < page.tableView()->numberOfRowsInSection(0); ++row)
                found.push_back(page.tableView()->rectForRowAtIndexPath(ui::IndexPath { 0, row }).height());
            return found;
        }
    };

    TEST_F(QuestionnaireListTest, ShowsTheProjectsQuestionnairesOneExpandedAtATime)
    {
        auto page = showList();
        EXPECT_EQ(page->title(), "问卷调查");
        auto asked = server.lastRequestTo(QuestionnaireService::kListPath);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->method, "GET");
        // Both values come from the fixture's signed-in user and stored project; the empty-project
        // test changes projectId to 99 to get a project with nothing.
        EXPECT_EQ(asked->param("userId"), "1001");
        EXPECT_EQ(asked->param("projectId"), "7");
        // No pageNum parameter: the whole list is asked for at once.
        EXPECT_FALSE(asked->param("pageNum"));
        ASSERT_EQ(page->questionnairData().size(), 3u);
        EXPECT_EQ(heights(*page), (std::vector<double> { 130, 44, 44 }));
        EXPECT_TRUE(harness.findByText("为了给您提供更好的物业服务，请花一分钟时间完成本次调查，感谢您的支持！"));
        harness.snapshot("questionnaire-list");

        // Tapping another title moves the expansion: that row grows, the first shrinks back to 44,
        // and only the expanded row's description is shown.
        ASSERT_TRUE(harness.tapText("小区停车位规划意见征集"));
        settle();
        EXPECT_EQ(page->selectCellNo(), 1);
        EXPECT_EQ(heights(*page), (std::vector<double> { 44, 130, 44 }));
        EXPECT_TRUE(harness.findByText("小区计划新增地面停车位，请留下您的意见。"));
        EXPECT_FALSE(harness.findByText("为了给您提供更好的物业服务，请花一分钟时间完成本次调查，感谢您的支持！"));
    }

    TEST_F(QuestionnaireListTest, JoinHandsOnTheIdTheNameAndTheOwnerPhone)
    {
        // The record has both ownerPhone and ownerCall; the answering page receives ownerPhone.
        signIn(Record { { "userId", "1001" }, { "userName", "韩梅梅" }, { "ownerPhone", "13900139000" },
            { "ownerCall", "13700137000" } });
        showList();
        ASSERT_TRUE(harness.tapText("参与调查"));
        settle();
        // The cast fails if anything else is on top; topClass names what is there.
        auto answering = std::dynamic_pointer_cast<QuestionContentListViewController>(topScreen());
        ASSERT_TRUE(answering) << topClass();
        EXPECT_EQ(answering->qid(), "Q701");
        EXPECT_EQ(answering->investigatorName(), "韩梅梅");
        EXPECT_EQ(answering->investigatorTel(), "13900139000");
        // Coming back shows the same list without asking again.
        server.clearRequests();
        navigation->popViewController(false);
        settle();
        // No list request after the pop: the page keeps the data it loaded.
        EXPECT_TRUE(server.requestsTo(QuestionnaireService::kListPath).empty());
    }

    TEST_F(QuestionnaireListTest, EmptyProjectFailureAndSignedOut)
    {
        // Project 99 has no questionnaires, so the page shows the no-survey alert instead of rows.
        foundation::UserDefaults::standard().setString("projectId", "99");
        auto page = showList();
        EXPECT_TRUE(page->questionnairData().empty());
        EXPECT_EQ(alertMessage(), "亲，当前社区没有调查活动哦~");
        ASSERT_TRUE(harness.pressAlertButton("取消"));
        settle();
        EXPECT_TRUE(harness.findAll<ui::AlertView>().empty());
        EXPECT_EQ(topScreen(), page);

        // A 500 status is a service failure: a toast, not the empty-project alert.
        server.handle(QuestionnaireService::kListPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply broken;
            broken.status = 500;
            return broken;
        });
        showList();
        EXPECT_EQ(lastToast(), kServiceFailureText);
        EXPECT_TRUE(harness.findAll<ui::AlertView>().empty());

        signOut();
        server.clearRequests();
        // Signed out, the page sends no request at all.
        showList();
        EXPECT_TRUE(server.requests().empty());
    }

    TEST(QuestionnaireExtendTableViewCellTest, MissingDescriptionShowsEmptyAndJoinRunsOnlyWhenSet)
    {
        auto cell = QuestionnaireExtendTableViewCell::make();
        QuestionnaireSurvey survey;
        survey.title = "标题";
        cell->loadCellData(survey);
        EXPECT_EQ(cell->desc()->text(), "");
        // Called before any block is registered, to show that the tap does nothing then; the count
        // below proves it stayed at zero.
        cell->joinBtnClickHandler();
        int joins { 0 };
        cell->registJoinQuestionnairBlock([&] { ++joins; });
        cell->joinBtnClickHandler();
        EXPECT_EQ(joins, 1);
    }

    // The answering page over questionnaire Q701 of the demo: single choice S7011 (four options), multiple
    // choice S7012 (four options), free text S7013.
    class AnsweringTest : public PropertyPagesFixture {
    protected:
        // Name, phone and qid are set before the push; the detail request made on showing uses the
        // qid as mpqid.
        std::shared_ptr<QuestionContentListViewController> showAnswering(const std::string& qid = "Q701")
        {
            auto page = std::make_shared<QuestionContentListViewController>();
            page->setQid(qid);
            page->setInvestigatorName("李雷");
            page->setInvestigatorTel("13800138000");
            push(page);
            return page;
        }

        QuestionnaireService& questionnaires() { return services->module<QuestionnaireService>(); }

        // Scrolls the row to the middle and lays the window out before asking for the cell, so the
        // cell exists. The cast yields null if the table gives something other than a
        // QuestionContentListCell.
        std::shared_ptr<QuestionContentListCell> row(QuestionContentListViewController& page, int section, int row)
        {
            auto& table = *page.questioncontentTableView();
            table.scrollToRowAtIndexPath(ui::IndexPath { section, row }, ui::TableViewScrollPosition::Middle, false);
            window->layoutIfNeeded();
            return std::dynamic_pointer_cast<QuestionContentListCell>(
                table.cellForRowAtIndexPath(ui::IndexPath { section, row }));
        }

        // Taps the row as a resident would.
        void tapRow(QuestionContentListViewController& page, int section, int index)
        {
            auto cell = row(page, section, index);
            ASSERT_TRUE(cell);
            ASSERT_TRUE(harness.tap(cell->text()));
            settle();
        }

        // Reads the model's selection flags, not the check buttons, so the tests can compare the
        // model and the marks separately.
        static std::vector<bool> chosen(const QuestionContentListViewController& page, size_t question)
        {
            std::vector<bool> marks;
            for (auto& option : page.questionDetailList().at(question)->elements)
                marks.push_back(option->isSelected);
            return marks;
        }

        void typeAnswer(QuestionContentListViewController& page, const std::string& text)
        {
            // In Q701 the free-text question is section 2, which has a single row holding the text
            // view.
            auto cell = row(page, 2, 0);
            ASSERT_TRUE(cell);
            ASSERT_TRUE(harness.tap(cell->textView()));
            ASSERT_TRUE(harness.type(text));
            settle();
        }

        void submit(QuestionContentListViewController& page)
        {
            ASSERT_TRUE(harness.tap(page.commitButton()));
            settle();
        }

        // Makes the save request answer with the given results inside <list>; an empty string
        // gives a reply with no result at all.
        void scriptResults(const std::string& results)
        {
            server.handle(QuestionnaireService::kSavePath, [results](const operatorstub::RecordedRequest&) {
                operatorstub::Reply reply;
                reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>" + results + "</list>";
                return reply;
            });
        }
    };

    TEST_F(AnsweringTest, AnswersOfEachKindAreSentAsOneJsonObjectWithA24HourTime)
    {
        auto instant = foundation::DateFormat::parse("2026-12-29 15:05:07", "yyyy-MM-dd HH:mm:ss");
        ASSERT_TRUE(instant);
        // The clock is fixed so questDate can be checked exactly; the afternoon hour must come out
        // as 15, not 03.
        foundation::Clock::setNow(*instant);
        auto page = showAnswering();
        auto loaded = server.lastRequestTo(QuestionnaireService::kDetailPath);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->param("mpqid"), "Q701");
        ASSERT_EQ(page->questionDetailList().size(), 3u);
        EXPECT_TRUE(harness.findByText("1.您对小区保洁服务的总体评价是？"));

        // The second option of the single choice, which is sent as E70112.
        tapRow(*page, 0, 1);
        // The fourth option and then the first are picked, but they are sent as "E70121,E70124",
        // in option order.
        tapRow(*page, 1, 3);
        tapRow(*page, 1, 0);
        typeAnswer(*page, "希望\"多\"组织活动");
        // Answering has started, which makes leaving ask first (see
        // LeavingAsksOnlyOnceAnsweringStarted).
        EXPECT_TRUE(page->isQAStart());
        harness.snapshot("questionnaire-answering");
        submit(*page);

        auto answers = questionnaires().answers();
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(answers[0].questContent),
            (nlohmann::json { { "S7011", "E70112" }, { "S7012", "E70121,E70124" }, { "S7013", "希望\"多\"组织活动" } }));
        EXPECT_EQ(answers[0].questDate, "2026-12-29 15:05:07");
        EXPECT_EQ(answers[0].questId, "Q701");
        EXPECT_EQ(answers[0].phone, "13800138000");
        EXPECT_EQ(answers[0].userName, "李雷");
        auto sent = server.lastRequestTo(QuestionnaireService::kSavePath);
        EXPECT_EQ(sent->method, "POST");
        // A saved answer goes back to the root page and shows the success toast.
        EXPECT_EQ(topScreen(), root);
        EXPECT_EQ(lastToast(), "问卷提交成功");
    }

    TEST_F(AnsweringTest, TheFreeTextBoxLiesOnItsWhiteCard)
    {
        auto page = showAnswering();
        ASSERT_EQ(page->questionDetailList().size(), 3u);
        auto cell = row(*page, 2, 0);
        ASSERT_TRUE(cell);
        // The box and the row are both converted to window coordinates, the same space as the
        // rendered window image.
        auto box = cell->textView()->convertRectToView(cell->textView()->bounds(), nullptr);
        auto image = render::snapshot(*window);
        harness.snapshot("questionnaire-free-text");

        // Around the box, between it and the card's edges, and under it down to the row's end: the card's
        // white, not the page's grey.
        const pixels::Rgba white { 255, 255, 255, 255 };
        auto rowFrame = cell->convertRectToView(cell->bounds(), nullptr);
        // Samples 5 points left and right of the box near its top, at its middle, near its bottom,
        // and on the row's last pixel line; all of them must be white.
        for (double y : { box.minY() + 2, box.midY(), box.maxY() - 2, rowFrame.maxY() - 1 }) {
            for (double x : { box.minX() - 5, box.maxX() + 5 })
                EXPECT_EQ(pixels::atPoint(image, x, y), white) << "at " << x << ", " << y;
        }
        EXPECT_EQ(pixels::atPoint(image, box.midX(), rowFrame.maxY() - 1), white);
    }

    TEST_F(AnsweringTest, SingleChoiceMovesAndKeepsItsMarkMultipleChoiceToggles)
    {
        auto page = showAnswering();
        // check1 is the mark of single-choice rows and check the mark of multiple-choice rows, as
        // the checks below use them.
        tapRow(*page, 0, 0);
        tapRow(*page, 0, 2);
        EXPECT_EQ(chosen(*page, 0), (std::vector<bool> { false, false, true, false }));
        EXPECT_FALSE(row(*page, 0, 0)->check1()->isSelected());
        EXPECT_TRUE(row(*page, 0, 2)->check1()->isSelected());
        // Tapping the chosen option of a single choice again keeps it chosen; it does not clear
        // it.
        tapRow(*page, 0, 2);
        EXPECT_EQ(chosen(*page, 0), (std::vector<bool> { false, false, true, false }));

        tapRow(*page, 1, 1);
        // A second tap on a multiple-choice option unchecks it, leaving that question with nothing
        // chosen.
        tapRow(*page, 1, 1);
        EXPECT_EQ(chosen(*page, 1), (std::vector<bool> { false, false, false, false }));
        EXPECT_FALSE(row(*page, 1, 1)->check()->isSelected());
        // The free text left empty does not block, the unchecked multiple choice does.
        submit(*page);
        EXPECT_EQ(lastToast(), "问卷回答不完整");
        EXPECT_TRUE(server.requestsTo(QuestionnaireService::kSavePath).empty());
        // Checking one multiple-choice option is enough to submit; the empty free text is then
        // sent as "".
        tapRow(*page, 1, 1);
        submit(*page);
        ASSERT_EQ(questionnaires().answers().size(), 1u);
        EXPECT_EQ(nlohmann::json::parse(questionnaires().answers()[0].questContent)["S7013"], "");
    }

    TEST_F(AnsweringTest, RefusalStaysWithTheAnswersAndOnlyTheFirstResultCounts)
    {
        struct Case {
            const char* name;
            std::string results;
            bool leaves;
            std::string toast;
        };
        // Each case is a save reply. Only the first result counts, and a missing flag counts as a
        // refusal. A non-empty errorMsg becomes the toast, while an empty one falls back to the
        // generic failure text. Only an accepted first result leaves the page.
        const Case cases[] {
            { "refused", "<result><flag>0</flag></result>", false, "问卷提交失败" },
            { "refused, then a second result", "<result><flag>0</flag></result><result><flag>1</flag></result>", false,
                "问卷提交失败" },
            { "no flag", "<result></result>", false, "问卷提交失败" },
            { "refused with the operator's reason", "<result><flag>0</flag><errorMsg>您已参与过</errorMsg></result>",
                false, "您已参与过" },
            { "refused with an empty reason", "<result><flag>0</flag><errorMsg></errorMsg></result>", false,
                "问卷提交失败" },
            { "accepted, then a second result", "<result><flag>1</flag></result><result><flag>0</flag></result>", true,
                "问卷提交成功" },
        };
        for (auto& c : cases) {
            scriptResults(c.results);
            // Clears the previous case's toast so that lastToast shows this submission's message.
            AppToast::shareInstance()->removeFromSuperview();
            auto page = showAnswering();
            tapRow(*page, 0, 0);
            tapRow(*page, 1, 2);
            submit(*page);
            EXPECT_EQ(lastToast(), c.toast) << c.name;
            EXPECT_EQ(topScreen() == root, c.leaves) << c.name;
            if (!c.leaves) {
                EXPECT_EQ(topScreen(), page) << c.name;
                // The refused page keeps the answers in both the model and the marks, ready to be
                // sent again.
                EXPECT_EQ(chosen(*page, 1), (std::vector<bool> { false, false, true, false })) << c.name;
                EXPECT_TRUE(row(*page, 1, 2)->check()->isSelected()) << c.name;
            }
            // Every case starts from the root with a newly shown answering page.
            navigation->popToRootViewController(false);
            settle();
        }
        // A reply without a result is no answer: the page stays with its answers and says the service's failure.
        scriptResults("");
        auto page = showAnswering();
        tapRow(*page, 0, 0);
        tapRow(*page, 1, 0);
        AppToast::shareInstance()->removeFromSuperview();
        submit(*page);
        EXPECT_EQ(topScreen(), page);
        EXPECT_EQ(lastToast(), kServiceFailureText);
    }

    TEST_F(AnsweringTest, UnknownTypeAndMisplacedOptionsCannotBeAnswered)
    {
        std::vector<QuestionnaireService::Option> many;
        // Sixteen options make the first question long enough that the second question's rows are
        // reused cells.
        for (int n = 1; n <= 16; ++n)
            many.push_back({ "E1" + std::to_string(n), "选项" + std::to_string(n) });
        // Project "7" gets questionnaire QX: a single choice, then a question of type "5", which
        // no code path treats as answerable.
        questionnaires().setQuestionnaires({ { "7", { { "mpqid", "QX" } },
            { { "S1", "单选", "0", many }, { "S2", "未知类型", "5", { { "E21", "甲" }, { "E22", "乙" } } } } } });
        auto page = showAnswering("QX");
        ASSERT_EQ(page->questionDetailList().size(), 2u);
        // Rows of the unknown type come from the reuse queue after the single choice's rows scrolled away.
        auto unknown = row(*page, 1, 0);
        ASSERT_TRUE(unknown);
        // A reused cell must not keep a visible check mark; either the mark or its select view is
        // hidden.
        EXPECT_TRUE(unknown->check()->isHidden() || unknown->selectView()->isHidden());
        EXPECT_TRUE(unknown->check1()->isHidden() || unknown->selectView()->isHidden());
        tapRow(*page, 1, 0);
        tapRow(*page, 1, 1);
        // Taps on the unknown type select nothing and do not touch the other question's choices.
        EXPECT_EQ(chosen(*page, 1), (std::vector<bool> { false, false }));
        EXPECT_EQ(chosen(*page, 0), std::vector<bool>(16, false));
        // Answering the single choice still leaves the submission incomplete.
        tapRow(*page, 0, 3);
        submit(*page);
        EXPECT_EQ(lastToast(), "问卷回答不完整");

        // Options before the id element are not found: the question shows no rows.
        server.handle(QuestionnaireService::kDetailPath, [](const operatorstub::RecordedRequest&) {
            operatorstub::Reply reply;
            reply.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><subject><element><elementId>E1</elementId>"
                         "<title>甲</title></element><subjectId>S1</subjectId><title>倒置</title><type>0</type>"
                         "</subject></list>";
            return reply;
        });
        auto misplaced = showAnswering("QY");
        ASSERT_EQ(misplaced->questionDetailList().size(), 1u);
        EXPECT_EQ(misplaced->questioncontentTableView()->numberOfRowsInSection(0), 0);
    }

    TEST_F(AnsweringTest, LeavingAsksOnlyOnceAnsweringStarted)
    {
        auto page = showAnswering();
        // Nothing answered yet, so back leaves at once with no alert.
        page->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(topScreen(), root);

        page = showAnswering();
        tapRow(*page, 0, 0);
        page->navBarLeftItemBackBtnClick();
        settle();
        EXPECT_EQ(alertMessage(), "正在进行问卷调查，是否退出");
        // "Continue" stays on the page with its answers; the second back then confirms leaving.
        ASSERT_TRUE(harness.pressAlertButton("继续调查"));
        settle();
        EXPECT_EQ(topScreen(), page);
        page->navBarLeftItemBackBtnClick();
        settle();
        ASSERT_TRUE(harness.pressAlertButton("确认退出"));
        settle();
        EXPECT_EQ(topScreen(), root);
    }

    TEST_F(AnsweringTest, SignedOutLoadsNothingAndSubmitsNothing)
    {
        signOut();
        auto page = showAnswering();
        // Signed out, not even the detail request is sent; commit then sends nothing and shows no
        // toast.
        EXPECT_TRUE(server.requests().empty());
        page->commitClick();
        settle();
        EXPECT_TRUE(server.requests().empty());
        EXPECT_EQ(lastToast(), "");
    }

    class JoinTest : public PropertyPagesFixture {
    protected:
        std::shared_ptr<QuestionSurveyJoinViewController> showJoin()
        {
            // Pushed with qid Q702; the form reads the signed-in user when shown.
            auto page = std::make_shared<QuestionSurveyJoinViewController>();
            page->setQid("Q702");
            push(page);
            return page;
        }
    };

    TEST_F(JoinTest, FormIsFilledFromTheUserAndOpensAnsweringWithAValidPhone)
    {
        auto page = showJoin();
        EXPECT_EQ(page->title(), "问卷调查");
        EXPECT_EQ(page->userName()->text(), "李雷");
        EXPECT_EQ(page->userTel()->text(), "13800138000");

        // Ten digits, a leading 2, twelve digits, a letter, and empty all give the same toast and
        // keep the form. The accepted number below has 11 digits and starts with 1.
        for (const char* wrong : { "1380013800", "23800138000", "138001380001", "1380013800a", "" }) {
            page->userTel()->setText(wrong);
            ASSERT_TRUE(harness.tap(page->startButton()));
            settle();
            EXPECT_EQ(lastToast(), "请输入正确格式的电话号码") << wrong;
            EXPECT_EQ(topScreen(), page) << wrong;
            AppToast::shareInstance()->removeFromSuperview();
        }
        // An empty name does not block starting; it is passed on as "".
        page->userName()->setText("");
        page->userTel()->setText("13912345678");
        ASSERT_TRUE(harness.tap(page->startButton()));
        settle();
        auto answering = std::dynamic_pointer_cast<QuestionContentListViewController>(topScreen());
        ASSERT_TRUE(answering) << topClass();
        EXPECT_EQ(answering->qid(), "Q702");
        EXPECT_EQ(answering->investigatorName(), "");
        EXPECT_EQ(answering->investigatorTel(), "13912345678");
    }

    TEST_F(JoinTest, UserWithoutANameGetsTheAccountAndAPhonePlaceholder)
    {
        // With an empty userName, the account shows as the name. The phone field stays empty with
        // a placeholder, even though ownerPhone is set.
        signIn(Record { { "userId", "1001" }, { "userName", "" }, { "userAccount", "13800131001" },
            { "ownerPhone", "13800138000" } });
        auto page = showJoin();
        EXPECT_EQ(page->userName()->text(), "13800131001");
        EXPECT_EQ(page->userTel()->text(), "");
        EXPECT_EQ(page->userTel()->placeholder(), "请输入联系人电话");

        signOut();
        // Signed out, both fields are empty and the phone field has no placeholder either.
        auto unfilled = showJoin();
        EXPECT_EQ(unfilled->userName()->text(), "");
        EXPECT_EQ(unfilled->userTel()->placeholder(), "");
    }

}
}
