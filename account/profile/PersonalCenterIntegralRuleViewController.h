#pragma once

#include "account/profile/integralRulesModel.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// "积分规则": the member levels and the points each needs, as the server reports them. The list is asked
// for again every time the page appears and replaces what was shown.
class PersonalCenterIntegralRuleViewController : public BaseViewController,
                                                  public ui::TableViewDataSource,
                                                  public ui::TableViewDelegate {
public:
    std::string className() const override { return "PersonalCenterIntegralRuleViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void getIntegralRulesFromServer();

    const std::vector<std::shared_ptr<integralRulesModel>>& ruleArray() const { return m_ruleArray; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::vector<std::shared_ptr<integralRulesModel>> m_ruleArray;
    std::shared_ptr<ui::TableView> m_table;
    // Numbers the loads, so that only the answer to the latest one is shown.
    uint64_t m_loadGeneration { 0 };
};
