#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/CollectionView.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {
class TextField;
}

// The store directory ("商城"): a grid of sample stores under a search field whose button does nothing yet;
// a tap on a store opens the store goods grid.
class StoreListViewController : public BaseViewController,
                                public ui::CollectionViewDataSource,
                                public ui::CollectionViewDelegateFlowLayout {
public:
    std::string className() const override { return "StoreListViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Each store: picture name, name, phone.
    const std::vector<std::vector<std::string>>& storeArray() const { return m_storeArray; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    ui::Size sizeForItemAtIndexPath(ui::CollectionView&, ui::CollectionViewFlowLayout&, const ui::IndexPath&) override;
    double minimumLineSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return 0;
    }
    double minimumInteritemSpacingForSectionAtIndex(ui::CollectionView&, ui::CollectionViewFlowLayout&, int) override
    {
        return 0;
    }

private:
    std::vector<std::vector<std::string>> m_storeArray;
    std::shared_ptr<ui::View> m_searchBorderView;
    std::shared_ptr<ui::TextField> m_searchTextField;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};
