#pragma once

#include "account/profile/CustomPropertyModel.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The customer class page "客户属性": the classes the server offers, one row each. A tap hands the class's
// name and id to the opener and pops.
class PersonalCenterCustomerClassViewController : public BaseViewController,
                                                  public ui::TableViewDataSource,
                                                  public ui::TableViewDelegate {
public:
    using TextResult = std::function<void(const std::string&)>;

    PersonalCenterCustomerClassViewController();
    ~PersonalCenterCustomerClassViewController() override;

    std::string className() const override { return "PersonalCenterCustomerClassViewController"; }

    // Gets the chosen class's name, as its row shows it.
    TextResult personalCenterResult;
    void setPersonalCenterResult(TextResult callback) { personalCenterResult = std::move(callback); }
    // Gets the chosen class's id.
    TextResult customPropertyId;
    void setCustomPropertyId(TextResult callback) { customPropertyId = std::move(callback); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // The class query; a class without a name is not offered.
    void getDataFromServer();
    const std::vector<std::shared_ptr<CustomPropertyModel>>& data() const { return m_data; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    // Table
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PersonalCenterCustomerClassViewController> self();

    std::vector<std::shared_ptr<CustomPropertyModel>> m_data;
    std::shared_ptr<ui::TableView> m_tableView;
};
