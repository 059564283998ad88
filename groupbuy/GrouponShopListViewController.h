#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class GrouponShop;

// "适用店铺": the shops where the tickets of one deal can be used, each with a dial button. One request, no
// paging.
class GrouponShopListViewController : public BaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
public:
    std::string className() const override { return "GrouponShopListViewController"; }

    const std::string& goodsId() const { return m_goodsId; }
    void setGoodsId(const std::string& goodsId) { m_goodsId = goodsId; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Dials the number when it is one that may be dialled.
    static void dialToShop(const std::string& telNo);

    const std::vector<std::shared_ptr<GrouponShop>>& shopDataArray() const { return m_shopDataArray; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<GrouponShopListViewController> self();
    void getShopListFromServer();

    std::string m_goodsId;
    std::vector<std::shared_ptr<GrouponShop>> m_shopDataArray;
    std::shared_ptr<ui::TableView> m_tableView;
};
