/*
 * Loads the signed-in user's project questionnaires into m_questionnairData and shows them in a
 * table. The row at m_selectCellNo uses the expanded card, and every other row uses the slim cell.
 * Selecting a row only moves m_selectCellNo and reloads, so one row index is expanded at a time,
 * row 0 at first. Joining goes through join, which refuses answered questionnaires and otherwise
 * pushes the answering page. The controller is its own data source and delegate, and it must be
 * held by a shared_ptr because self() uses shared_from_this.
 */
#include "home/questionnaires/QuestionnaireSurveyViewController.h"

#include "app/AppDelegate.h"
#include "app/Common.h"
#include "app/ListLoadFailure.h"
#include "app/UserModel.h"
#include "home/questionnaires/QuestionContentListViewController.h"
#include "home/questionnaires/QuestionnaireExtendTableViewCell.h"
#include "home/questionnaires/QuestionnaireTableCellTableViewCell.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"

namespace {

// Takes the first entry of the user array; returns null when there is no app delegate or no user.
std::shared_ptr<UserModel> signedInUser()
{
    auto* app = Common::appDelegate();
    if (!app || app->userArray().empty())
        return nullptr;
    return app->userArray().front();
}

}

std::shared_ptr<QuestionnaireSurveyViewController> QuestionnaireSurveyViewController::self()
{
    return std::static_pointer_cast<QuestionnaireSurveyViewController>(shared_from_this());
}

void QuestionnaireSurveyViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle("问卷调查");
    setNavBarLeftItemAsBackArrow();

    m_tableView = ui::make<ui::TableView>();
    m_tableView->setBackgroundColor(ui::Color::clear());
    m_tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self()));
    m_tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self()));
    view()->insertSubview(m_tableView, 0);
    initBasicDataInfo();
}

void QuestionnaireSurveyViewController::viewWillLayoutSubviews()
{
    BaseViewController::viewWillLayoutSubviews();
    if (!m_tableView)
        return;
    auto bounds = view()->bounds();
    m_tableView->setFrame(ui::Rect(0, 5, bounds.width(), std::max(0.0, bounds.height() - 5)));
}

void QuestionnaireSurveyViewController::initBasicDataInfo()
{
    // Row 0 is the expanded row when the list first shows.
    m_selectCellNo = 0;
    m_questionnairData.clear();
    getDataFromServer();
    m_tableView->registerCell(QuestionnaireTableCellTableViewCell::ReuseIdentifier,
        [] { return QuestionnaireTableCellTableViewCell::make(); });
    m_tableView->registerCell(
        QuestionnaireExtendTableViewCell::ReuseIdentifier, [] { return QuestionnaireExtendTableViewCell::make(); });
    m_tableView->reloadData();
}

void QuestionnaireSurveyViewController::getDataFromServer()
{
    // Clearing first means a retry from the failure view starts from an empty list. With no
    // signed-in user, no request is made and the page stays empty.
    m_questionnairData.clear();
    auto user = signedInUser();
    if (!user)
        return;
    // The list says it is asking until the questionnaires or the failure come: never a bare page.
    showListAsking(*m_tableView);
    // Both callbacks hold the page strongly, so it lives until the request ends.
    auto page = self();
    getArrayFromServer(
        "", "sync_SyncQuestionnaire_getAllQuestionnaireListTI.do", std::string("GET"),
        Parameters { { "userId", user->userId().value_or("") },
            { "projectId", foundation::UserDefaults::standard().string("projectId").value_or("") } },
        "questionnaire",
        [page](RecordList records) {
            for (auto& record : records)
                page->m_questionnairData.push_back(BaseModel::fromDictionary<QuestionnaireSurvey>(record));
            page->m_tableView->hideLoadFailure();
            page->m_tableView->reloadData();
            // The table has already been reloaded with zero rows. An alert with only a cancel
            // button and no delegate then says there is no survey.
            if (page->m_questionnairData.empty()) {
                auto alert = std::make_shared<ui::AlertView>(
                    "提示", "亲，当前社区没有调查活动哦~", std::weak_ptr<ui::AlertViewDelegate> {}, "取消",
                    std::vector<std::string> {});
                alert->show();
            }
        },
        RequestFailure::said([page](const RequestError& error) {
            // Nor is it an estate without questionnaires: the list says the failure with a way to ask again.
            page->m_tableView->reloadData();
            // The failure view's retry calls getDataFromServer again on this same page.
            showListLoadFailure(
                *page->m_tableView, failureText(error), page, &QuestionnaireSurveyViewController::getDataFromServer);
        }));
}

void QuestionnaireSurveyViewController::join(const QuestionnaireSurvey& survey)
{
    // The operator refuses a second answer: its reason is said before anything is filled in.
    if (survey.isAnswered()) {
        Common::showBottomToast(survey.answeredText());
        return;
    }
    // An absent mpqid becomes an empty qid. Unlike the join form, the name and owner phone are
    // passed without a phone check, and with no user they are not set at all.
    auto answering = std::make_shared<QuestionContentListViewController>();
    answering->setQid(survey.mpqid.value_or(""));
    if (auto user = signedInUser()) {
        answering->setInvestigatorName(user->userName().value_or(""));
        answering->setInvestigatorTel(user->ownerPhone().value_or(""));
    }
    if (auto* navigation = navigationController())
        navigation->pushViewController(answering, true);
}

int QuestionnaireSurveyViewController::numberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_questionnairData.size());
}

std::shared_ptr<ui::TableViewCell> QuestionnaireSurveyViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto row = static_cast<size_t>(indexPath.row);
    // A row past the data still gets a cell, left unfilled; the size checks guard the index.
    if (indexPath.row == m_selectCellNo) {
        auto cell = std::dynamic_pointer_cast<QuestionnaireExtendTableViewCell>(
            table.dequeueReusableCellWithIdentifier(QuestionnaireExtendTableViewCell::ReuseIdentifier));
        if (!cell)
            cell = QuestionnaireExtendTableViewCell::make();
        if (row < m_questionnairData.size()) {
            auto survey = m_questionnairData[row];
            cell->loadCellData(*survey);
            std::weak_ptr<QuestionnaireSurveyViewController> weak = self();
            // The closure holds the survey itself, so the card joins the questionnaire it was
            // filled with, even after the list changes. The page is held only weakly.
            cell->registJoinQuestionnairBlock([weak, survey] {
                if (auto page = weak.lock())
                    page->join(*survey);
            });
        }
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QuestionnaireTableCellTableViewCell>(
        table.dequeueReusableCellWithIdentifier(QuestionnaireTableCellTableViewCell::ReuseIdentifier));
    if (!cell)
        cell = QuestionnaireTableCellTableViewCell::make();
    if (row < m_questionnairData.size())
        cell->loadCellData(*m_questionnairData[row]);
    return cell;
}

double QuestionnaireSurveyViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // With three rows and m_selectCellNo 1, rows 0 and 2 get the slim height and row 1 gets 130.
    return indexPath.row == m_selectCellNo ? QuestionnaireExtendTableViewCell::Height
                                           : QuestionnaireTableCellTableViewCell::Height;
}

void QuestionnaireSurveyViewController::didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    // Tapping the row that is already expanded keeps it expanded; no row ever collapses back to
    // none.
    m_selectCellNo = indexPath.row;
    m_tableView->reloadData();
}
