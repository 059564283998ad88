/*
 * Declares the nearby-business list page, which is its own table data source and delegate. It
 * exposes read access to the businesses, the project id and the table.
 */
#pragma once

#include "app/BaseViewController.h"
#include "app/SurroundBusinessModel.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

// The businesses near the chosen project ("周边商家"), all in one reply; pull-to-refresh asks again. A row
// opens the business's detail.
class SurroundBusinessViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
public:
    std::string className() const override { return "SurroundBusinessViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Reads the project id and asks for the full list; it also serves as the pull and retry
    // action.
    void getDataFromServer();

    const std::vector<SurroundBusinessModel>& businessArray() const { return m_businessArray; }
    const std::string& projectId() const { return m_projectId; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<SurroundBusinessModel> m_businessArray;
    // Project id used by the latest request; empty when none is stored.
    std::string m_projectId;
};
