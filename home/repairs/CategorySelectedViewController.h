#pragma once

#include "app/BaseViewController.h"
#include "home/repairs/RepairCategories.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>

// "选择分类": the first page of a repair or complaint post. The estate's top-level service types stand in
// the left list, the selected one's sub-types in the right; a sub-type opens the post editor for it.
class CategorySelectedViewController : public BaseViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
public:
    static constexpr double ParentListWidth = 120;

    std::string className() const override { return "CategorySelectedViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void getDataFromServer();

    const RepairCategories& categories() const { return m_categories; }
    int64_t selParentTableCellId() const { return m_selParentTableCellId; }
    std::shared_ptr<ui::TableView> categoryTableView() const { return m_categoryTableView; }
    std::shared_ptr<ui::TableView> subCategoryTableView() const { return m_subCategoryTableView; }

    int numberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) override;

private:
    std::shared_ptr<CategorySelectedViewController> self();
    void fill(const RecordList& records);
    void markSelectedParent();
    void openEditor(int64_t row);

    RepairCategories m_categories;
    int64_t m_selParentTableCellId { 0 };
    std::shared_ptr<ui::TableView> m_categoryTableView;
    std::shared_ptr<ui::TableView> m_subCategoryTableView;
};
