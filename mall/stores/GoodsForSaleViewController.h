#pragma once

#include "app/BaseViewController.h"
#include "mall/WaresList.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Every goods of one store ("店铺商品列表") in a two-column grid of goods tiles, found by a seller search on
// the store's name. One request asks for all of them at once and runs again each time the page appears.
class GoodsForSaleViewController : public BaseViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegateFlowLayout,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
public:
    // One page holds every goods.
    static constexpr int64_t kPerSize { 2147483647 };

    std::string className() const override { return "GoodsForSaleViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    // Set by the opener; an empty name or module type is left out of the query.
    const std::string& sellerName() const { return m_sellerName; }
    void setSellerName(const std::string& name) { m_sellerName = name; }
    const std::string& sellerId() const { return m_sellerId; }
    void setSellerId(const std::string& id) { m_sellerId = id; }
    const std::string& moduleType() const { return m_moduleType; }
    void setModuleType(const std::string& type) { m_moduleType = type; }

    void getGoodsForSaleDataFromServer();
    // The list form of adding to the cart: behind the sign-in gate, no shelf, stock or sale-time check.
    void addGoodsToCart(const WaresList& goods);

    const std::vector<WaresList>& goodsForSaleArray() const { return m_goodsForSaleArray; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }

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

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<GoodsForSaleViewController> self();
    void openGoods(const WaresList& goods, bool fromList);

    std::string m_sellerName;
    std::string m_sellerId;
    std::string m_moduleType;
    std::vector<WaresList> m_goodsForSaleArray;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::TableView> m_tableView;
};
