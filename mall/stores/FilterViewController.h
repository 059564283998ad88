#pragma once

#include "app/BaseViewController.h"
#include "mall/stores/FilterViewDelegate.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

// The category filter of the store goods grid ("筛选"): a fixed list of names; a tap hands the name to the
// delegate and goes back.
class FilterViewController : public BaseViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::string className() const override { return "FilterViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void setDelegate(std::weak_ptr<FilterViewDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<std::string>& filterDataArray() const { return m_filterDataArray; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::vector<std::string> m_filterDataArray;
    std::shared_ptr<ui::TableView> m_tableView;
    std::weak_ptr<FilterViewDelegate> m_delegate;
};
