#pragma once

#include "access/visitors/visitorsModel.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// "我的访客": the resident's visitor passes as the door-key service lists them, fetched anew on every
// appearance, with "+新访客" above them. A pass whose end has passed reads "无效".
class MyVisitorViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    static constexpr double kHeaderHeight { 120 };

    std::string className() const override { return "MyVisitorViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Fetches the list; only the answer to the latest fetch fills it.
    void visitorList();
    // "+新访客".
    void addVisitor();

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    const std::vector<visitorsModel>& dataArray() const { return m_dataArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

private:
    std::shared_ptr<MyVisitorViewController> self();
    void didReceiveList(uint64_t fetch, const std::optional<std::string>& body, const RequestError& error);

    std::vector<visitorsModel> m_dataArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_header;
    // Numbers the fetches; an answer to an earlier one is dropped.
    uint64_t m_fetch { 0 };
};
