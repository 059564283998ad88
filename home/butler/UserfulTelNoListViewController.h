#pragma once

#include "app/BaseViewController.h"
#include "home/butler/ConnectMode.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

// "办事通": the useful phone numbers of the chosen estate, each dialled with one tap; a pull reloads them.
class UserfulTelNoListViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
public:
    std::string className() const override { return "UserfulTelNoListViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void getDataFromServer();
    // Dials the entry's number when it is a plain phone number; anything else does nothing.
    static void dial(const std::string& telNo);

    const std::vector<std::shared_ptr<ConnectMode>>& telDataArray() const { return m_telDataArray; }
    const std::string& projectId() const { return m_projectId; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<UserfulTelNoListViewController> self();
    void stopRefreshing();

    std::vector<std::shared_ptr<ConnectMode>> m_telDataArray;
    std::string m_projectId;
    std::shared_ptr<ui::TableView> m_table;
};
