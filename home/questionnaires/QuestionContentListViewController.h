#pragma once

#include "app/BaseViewController.h"
#include "home/questionnaires/QuestionContentListCellDelegate.h"
#include "home/questionnaires/QuestionnaireDetailReply.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// "问卷调查", answering one questionnaire: a section per question with a row per option (one text row for a
// free-text question), and a submit button that sends the answers with the respondent's name and phone.
// Only an accepted submission ("flag" "1") leaves the page, back to the root of the tab; a refusal keeps the
// page and its answers so that the resident can try again.
class QuestionContentListViewController : public BaseViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public QuestionContentListCellDelegate {
public:
    static constexpr int LeaveAlertTag = 3;

    std::string className() const override { return "QuestionContentListViewController"; }

    const std::string& qid() const { return m_qid; }
    void setQid(const std::string& qid) { m_qid = qid; }
    const std::string& investigatorName() const { return m_investigatorName; }
    void setInvestigatorName(const std::string& name) { m_investigatorName = name; }
    const std::string& investigatorTel() const { return m_investigatorTel; }
    void setInvestigatorTel(const std::string& tel) { m_investigatorTel = tel; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void getDataFromServer();
    void parseAnswerToDic();
    void commitClick();

    // The answer time as sent: the current local time as "yyyy-MM-dd HH:mm:ss".
    static std::string answerTime();

    void navBarLeftItemBackBtnClick() override;
    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;

    void cellSelect(QuestionContentListCell& cell) override;

    const QuestionnaireDetailReply::Questions& questionDetailList() const { return m_questionDetailList; }
    const QuestionnaireDetailReply::AnswerDic& answerDic() const { return m_answerDic; }
    bool isQAStart() const { return m_isQAStart; }
    std::shared_ptr<ui::TableView> questioncontentTableView() const { return m_questioncontentTableView; }
    std::shared_ptr<ui::Button> commitButton() const { return m_commitButton; }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // Says a questionnaire that did not come, in the list's place, with 重新加载; nothing is offered to submit.
    void showLoadFailure(const std::string& failure);
    std::shared_ptr<QuestionContentListViewController> self();
    void initBasicDataInfo();
    std::shared_ptr<QuestionnaireSurveySubjectModel> question(int section) const;
    void chooseSingle(int section, int row);

    std::string m_qid;
    std::string m_investigatorName;
    std::string m_investigatorTel;
    QuestionnaireDetailReply::Questions m_questionDetailList;
    QuestionnaireDetailReply::AnswerDic m_answerDic;
    bool m_isQAStart { false };
    std::shared_ptr<ui::TableView> m_questioncontentTableView;
    std::shared_ptr<ui::Button> m_commitButton;
};
