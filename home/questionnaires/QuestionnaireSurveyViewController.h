#pragma once

#include "app/BaseViewController.h"
#include "home/questionnaires/QuestionnaireSurvey.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// "问卷调查": the questionnaires of the resident's project, one slim row each, with one row at a time
// expanded into a card with the description and the join button, which opens the answering page with the
// signed-in user's name and owner phone. The list is loaded once per page.
class QuestionnaireSurveyViewController : public BaseViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
public:
    std::string className() const override { return "QuestionnaireSurveyViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void getDataFromServer();

    const std::vector<std::shared_ptr<QuestionnaireSurvey>>& questionnairData() const { return m_questionnairData; }
    int64_t selectCellNo() const { return m_selectCellNo; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<QuestionnaireSurveyViewController> self();
    void initBasicDataInfo();
    void showLoadFailure();
    void join(const QuestionnaireSurvey& survey);

    std::vector<std::shared_ptr<QuestionnaireSurvey>> m_questionnairData;
    int64_t m_selectCellNo { 0 };
    std::shared_ptr<ui::TableView> m_tableView;
};
