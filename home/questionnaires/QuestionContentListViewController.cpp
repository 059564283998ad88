/*
 * Loads one questionnaire by its id and shows it as a table with a section per question.
 * getDataFromServer fills m_questionDetailList, which every table method reads through question().
 * The blocks set in cellForRowAtIndexPath write choices and typed text back into those same
 * models. commitClick turns the models into m_answerDic, refuses a partial sheet and posts the
 * answers. m_isQAStart, set by a row tap, decides whether leaving asks first.
 */
#include "home/questionnaires/QuestionContentListViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/UserModel.h"
#include "home/questionnaires/QuestionContentListCell.h"
#include "home/questionnaires/QuestionContentListHeadView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormat.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>

namespace {

constexpr double kCommitHeight = 44;
constexpr double kMargin = 10;

// The first user in the app's list counts as the signed-in one; with no app or no user, callers do
// nothing.
std::shared_ptr<UserModel> signedInUser()
{
    auto* app = Common::appDelegate();
    if (!app || app->userArray().empty())
        return nullptr;
    return app->userArray().front();
}

}

std::shared_ptr<QuestionContentListViewController> QuestionContentListViewController::self()
{
    // The page must be owned by a shared_ptr, since shared_from_this backs the table's delegates
    // and the blocks.
    return std::static_pointer_cast<QuestionContentListViewController>(shared_from_this());
}

void QuestionContentListViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // A fresh page counts as not begun, so back leaves without asking.
    m_isQAStart = false;
    setNavBarLeftItemAsBackArrow();
    setTitle("问卷调查");

    m_questioncontentTableView = ui::make<ui::TableView>();
    m_questioncontentTableView->setBackgroundColor(ui::Color::clear());
    m_questioncontentTableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_questioncontentTableView->registerCell(
        QuestionContentListCell::ReuseIdentifier, [] { return QuestionContentListCell::make(); });
    m_questioncontentTableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_questioncontentTableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));

    m_commitButton = ui::Button::make();
    m_commitButton->setTitle("提交", ui::Normal);
    m_commitButton->titleLabel()->setFont(ui::Font::systemFont(16));
    m_commitButton->setBackgroundColor(ui::Color::rgb255(246, 131, 29));
    m_commitButton->setCornerRadius(4);
    std::weak_ptr<QuestionContentListViewController> weak = self();
    // Captured weakly, so a tap that reaches a page already gone does nothing.
    m_commitButton->addAction(ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto page = weak.lock())
            page->commitClick();
    });
    // Below the overlay and the keyboard bar of the base screen.
    view()->insertSubview(m_questioncontentTableView, 0);
    view()->insertSubview(m_commitButton, 1);

    // Answers and questions are cleared before the first load; initBasicDataInfo clears the list
    // again and starts the request.
    m_answerDic.clear();
    m_questionDetailList.clear();
    initBasicDataInfo();
}

void QuestionContentListViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_questioncontentTableView)
        return;
    auto bounds = view()->bounds();
    // The button sits 10 points above the bottom and the table ends 10 points above the button: on
    // a 600-high view the button spans 546–590 and the table 0–536.
    double commitTop = std::max(0.0, bounds.height() - kCommitHeight - kMargin);
    m_questioncontentTableView->setFrame(ui::Rect(0, 0, bounds.width(), std::max(0.0, commitTop - kMargin)));
    m_commitButton->setFrame(ui::Rect(kMargin, commitTop, std::max(0.0, bounds.width() - 2 * kMargin), kCommitHeight));
}

void QuestionContentListViewController::initBasicDataInfo()
{
    m_questionDetailList.clear();
    getDataFromServer();
}

void QuestionContentListViewController::getDataFromServer()
{
    // Without a signed-in user no request is made, and the page stays empty.
    auto user = signedInUser();
    if (!user)
        return;
    // Nothing is answered before the questions have come: no submission of an empty sheet.
    m_commitButton->setHidden(m_questionDetailList.empty());
    // The loading state replaces the list only while no questionnaire is held; questions already
    // shown stay during the request.
    if (m_questionDetailList.empty())
        showListAsking(*m_questioncontentTableView);
    // The callbacks hold the page strongly, so it lives until the request ends.
    auto page = self();
    getOrignStringFromServer(
        "", "sync_SyncQuestionnaire_getQuestionnaireDetailTI.do", std::string("GET"),
        Parameters { { "userId", user->userId().value_or("") }, { "mpqid", m_qid } },
        // A reply that is no questionnaire (no document, no question) did not come: it is said, never shown as
        // a questionnaire without questions.
        [](const std::string& reply) { return QuestionnaireDetailReply::readQuestionnaire(reply); },
        [page](QuestionnaireDetailReply::Questions questions) {
            // A reply replaces the whole list, so a reload drops any answers held in the old
            // models.
            page->m_questionDetailList = std::move(questions);
            page->m_questioncontentTableView->hideLoadFailure();
            page->m_commitButton->setHidden(false);
            page->m_questioncontentTableView->reloadData();
        },
        RequestFailure::said([page](const RequestError& error) { page->showLoadFailure(failureText(error)); }));
}

void QuestionContentListViewController::showLoadFailure(const std::string& failure)
{
    // The submit button stays only while questions are already held; the retry calls
    // getDataFromServer again.
    m_commitButton->setHidden(m_questionDetailList.empty());
    showListLoadFailure(
        *m_questioncontentTableView, failure, self(), &QuestionContentListViewController::getDataFromServer);
}

std::shared_ptr<QuestionnaireSurveySubjectModel> QuestionContentListViewController::question(int section) const
{
    // Any section outside the list gives null, which every caller treats as an empty question.
    if (section < 0 || section >= static_cast<int>(m_questionDetailList.size()))
        return nullptr;
    return m_questionDetailList[static_cast<size_t>(section)];
}

// Table.

int QuestionContentListViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_questionDetailList.size());
}

int QuestionContentListViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    auto subject = question(section);
    if (!subject)
        return 0;
    // A free-text question has one row, its text box. Any other type has a row per option, so a
    // choice question with no options shows only its header and footer.
    if (subject->type == QuestionnaireSurveySubjectModel::FreeText)
        return 1;
    return static_cast<int>(subject->elements.size());
}

double QuestionContentListViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto subject = question(indexPath.section);
    // 100 points for the text row, and 35 for an option row or a missing question.
    return subject && subject->type == QuestionnaireSurveySubjectModel::FreeText
        ? QuestionContentListCell::FreeTextHeight
        : QuestionContentListCell::OptionHeight;
}

double QuestionContentListViewController::heightForHeaderInSection(ui::TableView&, int)
{
    return QuestionContentListHeadView::Height;
}

double QuestionContentListViewController::heightForFooterInSection(ui::TableView&, int) { return 40; }

std::shared_ptr<ui::View> QuestionContentListViewController::viewForHeaderInSection(ui::TableView& table, int section)
{
    // A new header is made on each call, numbered from 1: section 0 titled "A" shows "1.A", and a
    // question without a title shows just "1.".
    auto head = QuestionContentListHeadView::make(ui::Rect(0, 0, table.bounds().width(), QuestionContentListHeadView::Height));
    auto subject = question(section);
    head->setTitleText(std::to_string(section + 1) + "." + (subject ? subject->title.value_or("") : std::string()));
    return head;
}

std::shared_ptr<ui::View> QuestionContentListViewController::viewForFooterInSection(ui::TableView& table, int)
{
    double width = table.bounds().width();
    // The footer is 40 high but its card bottom only 20, leaving 20 clear points between one
    // question's card and the next header.
    auto footer = ui::make<ui::View>(ui::Rect(0, 0, width, 40));
    footer->setBackgroundColor(ui::Color::clear());
    auto bottom = ui::make<ui::ImageView>(ui::Rect(0, 0, width, 20));
    bottom->setImage(ui::Image::named("QuestionSurveyDetaiBottom"));
    footer->addSubview(bottom);
    return footer;
}

std::shared_ptr<ui::TableViewCell> QuestionContentListViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<QuestionContentListCell>(
        table.dequeueReusableCellWithIdentifier(QuestionContentListCell::ReuseIdentifier));
    if (!cell)
        cell = QuestionContentListCell::make();
    cell->delegate = std::static_pointer_cast<QuestionContentListCellDelegate>(self());
    // A reused row must not act for the question it showed before.
    cell->checkBoxClickBlock = nullptr;
    cell->textChangeBlock = nullptr;
    auto subject = question(indexPath.section);
    // Without a question the row is left blank, with no blocks.
    if (!subject)
        return cell;
    auto type = subject->type.value_or("");
    if (type == QuestionnaireSurveySubjectModel::FreeText) {
        // The model's content is both the text shown and the typed answer, which the block below
        // writes back on every change; the block holds the model weakly.
        cell->setCellText(subject->content, type, false);
        std::weak_ptr<QuestionnaireSurveySubjectModel> weakSubject = subject;
        cell->textChangeBlock = [weakSubject](const std::string& text) {
            if (auto answered = weakSubject.lock())
                answered->content = text;
        };
        return cell;
    }
    // A row past the options gives a blank cell instead of an out-of-range read.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(subject->elements.size()))
        return cell;
    auto option = subject->elements[static_cast<size_t>(indexPath.row)];
    // The mark starts from the option's isSelected flag, so a row built again shows the choice
    // already made.
    cell->setCellText(option->title.value_or(""), type, option->isSelected);
    std::weak_ptr<QuestionContentListViewController> weak = self();
    std::weak_ptr<QuestionContentListCell> weakCell = cell;
    int section = indexPath.section;
    int row = indexPath.row;
    // A single choice passes its section and row, because the page must clear the other options. A
    // multiple choice copies the cell's box state, already toggled by selClick, into its own
    // option. Other types get no block.
    if (type == QuestionnaireSurveySubjectModel::SingleChoice) {
        cell->checkBoxClickBlock = [weak, section, row] {
            if (auto page = weak.lock())
                page->chooseSingle(section, row);
        };
    } else if (type == QuestionnaireSurveySubjectModel::MultipleChoice) {
        std::weak_ptr<QuestionnaireSurveyElementModel> weakOption = option;
        cell->checkBoxClickBlock = [weakCell, weakOption] {
            auto shown = weakCell.lock();
            auto chosen = weakOption.lock();
            if (shown && chosen)
                chosen->isSelected = shown->check()->isSelected();
        };
    }
    return cell;
}

void QuestionContentListViewController::chooseSingle(int section, int row)
{
    auto subject = question(section);
    if (!subject)
        return;
    // Every option's flag is set, true only for the tapped row: tapping row 2 of four gives false,
    // false, true, false.
    for (size_t index = 0; index < subject->elements.size(); ++index) {
        bool tapped = static_cast<int>(index) == row;
        subject->elements[index]->isSelected = tapped;
        if (tapped)
            continue;
        // Only rows the table returns a cell for have their mark cleared here; the others take the
        // cleared flag when they are next built.
        auto other = std::dynamic_pointer_cast<QuestionContentListCell>(
            m_questioncontentTableView->cellForRowAtIndexPath(ui::IndexPath { section, static_cast<int>(index) }));
        if (other)
            other->check1()->setSelected(false);
    }
}

void QuestionContentListViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath)
{
    // A tap on a row counts as starting the questionnaire, so going back asks first; the tap then
    // acts on the row's shown mark.
    m_isQAStart = true;
    auto cell = std::dynamic_pointer_cast<QuestionContentListCell>(table.cellForRowAtIndexPath(indexPath));
    if (cell)
        cell->clickCheckBoxByCell();
}

void QuestionContentListViewController::cellSelect(QuestionContentListCell& cell)
{
    m_isQAStart = true;
    // Clears the marks of every other row in the cell's section that the table returns a cell for;
    // the option flags stay as they are.
    auto indexPath = m_questioncontentTableView->indexPathForCell(cell);
    if (!indexPath)
        return;
    int rows = m_questioncontentTableView->numberOfRowsInSection(indexPath->section);
    for (int row = 0; row < rows; ++row) {
        if (row == indexPath->row)
            continue;
        auto other = std::dynamic_pointer_cast<QuestionContentListCell>(
            m_questioncontentTableView->cellForRowAtIndexPath(ui::IndexPath { indexPath->section, row }));
        if (other)
            other->setCheckStatus(false);
    }
}

// Submitting.

void QuestionContentListViewController::parseAnswerToDic()
{
    m_answerDic = QuestionnaireDetailReply::parseAnswerToDic(m_questionDetailList);
}

std::string QuestionContentListViewController::answerTime()
{
    return foundation::DateFormat::format(foundation::Clock::now(), "yyyy-MM-dd HH:mm:ss");
}

void QuestionContentListViewController::commitClick()
{
    auto user = signedInUser();
    if (!user)
        return;
    // A questionnaire that did not come has nothing to answer.
    if (m_questionDetailList.empty())
        return;
    // Answers are rebuilt from the models each time, so one changed after a refused submission is
    // sent as it now stands.
    parseAnswerToDic();
    // Fewer entries than questions means an incomplete sheet: 4 entries for 5 questions shows the
    // toast and sends nothing.
    if (m_answerDic.size() < m_questionDetailList.size()) {
        Common::showBottomToast("问卷回答不完整");
        return;
    }
    // userId goes through vaildString; the respondent's name and phone come from
    // setInvestigatorName and setInvestigatorTel.
    Parameters parameters {
        { "userId", Common::vaildString(user->userId()) },
        { "questId", m_qid },
        { "phone", m_investigatorTel },
        { "userName", m_investigatorName },
        { "questContent", QuestionnaireDetailReply::answerText(m_answerDic) },
        { "questDate", answerTime() },
    };
    auto page = self();
    getArrayFromServer(
        "", "sync_SyncQuestionnaire_saveQuestionnaireAnswerTI.do", parameters, "result",
        [page](RecordList records) {
            // A reply that says nothing of the answers is no answer: the page and its answers stay.
            if (records.empty()) {
                Common::showBottomToast(kServiceFailureText);
                return;
            }
            // Only the first record is read.
            auto& result = records.front();
            auto flag = result.find("flag");
            if (flag != result.end() && flag->second == "1") {
                // On acceptance every page down to the root is left, not just this one.
                if (auto* navigation = page->navigationController())
                    navigation->popToRootViewController(true);
                Common::showBottomToast("问卷提交成功");
                return;
            }
            // The operator's reason, when it gives one, says more than a bare failure (an answer already given).
            auto reason = result.find("errorMsg");
            Common::showBottomToast(
                reason != result.end() && !reason->second.empty() ? reason->second : "问卷提交失败");
        },
        RequestFailure::toast());
}

// Leaving and the keyboard.

void QuestionContentListViewController::navBarLeftItemBackBtnClick()
{
    // Before any row tap the page leaves at once.
    if (!m_isQAStart) {
        if (auto* navigation = navigationController())
            navigation->popViewController(true);
        return;
    }
    auto alert = std::make_shared<ui::AlertView>("提示", "正在进行问卷调查，是否退出",
        std::static_pointer_cast<ui::AlertViewDelegate>(self()), "继续调查", std::vector<std::string> { "确认退出" });
    // The tag tells this alert apart from the base screen's own, which clickedButtonAtIndex passes
    // up.
    alert->setTag(LeaveAlertTag);
    alert->show();
}

void QuestionContentListViewController::clickedButtonAtIndex(ui::AlertView& alert, int index)
{
    if (alert.tag() != LeaveAlertTag) {
        BaseViewController::clickedButtonAtIndex(alert, index);
        return;
    }
    // Index 0 is 继续调查, the cancel title, which keeps the page; 确认退出 leaves.
    if (index == 0)
        return;
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void QuestionContentListViewController::keyboardDidShow(const foundation::Notification& notification)
{
    BaseViewController::keyboardDidShow(notification);
    // Scrolls the table by the keyboard's height so lower rows, such as a free-text box, come up
    // from under it.
    m_questioncontentTableView->setContentOffset(ui::Point { 0, keyboardHeight() });
}

void QuestionContentListViewController::keyboardDidHide()
{
    // Returns to the top, not to the place held before the keyboard showed.
    m_questioncontentTableView->setContentOffset(ui::Point { 0, 0 });
    BaseViewController::keyboardDidHide();
}
