/*
 * Declares the picker controller as its own table's data source and delegate. The opener gives it
 * the list of methods as shared pointers and a selection block, both before the view loads. The
 * controller then answers the table's row count, cell, height and selection calls from that list.
 */
#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <vector>

class ExpressTypeModel;

// The delivery-method picker ("选择配送方式"): one row per method its opener hands it; a tap hands that method
// back by block and the page pops itself.
class ExpressTypeViewController : public BaseViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    using SelectBlock = std::function<void(const ExpressTypeModel&)>;

    std::string className() const override { return "ExpressTypeViewController"; }

    void viewDidLoad() override;

    const std::vector<std::shared_ptr<ExpressTypeModel>>& expressList() const { return m_expressList; }
    // The list is taken by value and moved in, so a caller can move its vector without a copy. The
    // table is not reloaded here.
    void setExpressList(std::vector<std::shared_ptr<ExpressTypeModel>> list) { m_expressList = std::move(list); }
    void setSelectExpressTypeBlock(SelectBlock block) { selectExpressTypeBlock = std::move(block); }
    // Public as well as settable. setSelectExpressTypeBlock only assigns it, and an empty block
    // means a tap only pops the page.
    SelectBlock selectExpressTypeBlock;

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    // Entries may be null; the row and selection methods skip null entries.
    std::vector<std::shared_ptr<ExpressTypeModel>> m_expressList;
    std::shared_ptr<ui::TableView> m_tableView;
};
