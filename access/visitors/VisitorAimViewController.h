/*
 * Declares the purpose picker, which is its own table's data source and delegate. The purposes are
 * a compile-time array shared by every instance, and a weak delegate hears the choice.
 */
#pragma once

#include "access/visitors/ManagementProtocol.h"
#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <array>
#include <memory>
#include <string>

// "来访目的": the fixed purposes of a visit; a tap hands one to the delegate and goes back.
class VisitorAimViewController : public BaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
public:
    // Row i shows arr[i]; the row count is this array's size, so adding an entry adds a row.
    static constexpr std::array<const char*, 5> arr { "送货", "装修", "访友", "维修", "送餐" };

    std::string className() const override { return "VisitorAimViewController"; }

    void viewDidLoad() override;

    void setDelegate(std::weak_ptr<ManagementProtocol> delegate) { m_delegate = std::move(delegate); }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

private:
    // Held weakly, so this page never keeps its delegate alive.
    std::weak_ptr<ManagementProtocol> m_delegate;
    std::shared_ptr<ui::TableView> m_tableView;
};
