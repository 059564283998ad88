#pragma once

#include "app/BaseViewController.h"
#include "home/parcels/ExpressOrderModel.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class View;
}

// "快递订单": the resident's parcels of the estate's parcel service in two lists, parcels to receive ("0",
// the left button) and parcels sent ("1", the right button), ten a page behind pull-to-refresh and
// load-more. A card opens the parcel's tracking, its pickup code or the outside parcel-query page.
//
// Every load is numbered and only the answer to the latest is shown, so that a slow answer for the list
// left behind cannot fill the list on show.
class MyExpressViewController : public BaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    static constexpr int PageSize = 10;

    std::string className() const override { return "MyExpressViewController"; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void selectBtnClickHandler(const std::shared_ptr<ui::Button>& button);
    void getExpressOrderDataFromServer();
    // Pull-down and load-more.
    void refreshList();
    void loadMore();

    // The parcel-query page's address for a waybill number, the number percent-encoded.
    static std::string expressSearchURL(const std::string& expressNo);

    const std::vector<std::shared_ptr<ExpressOrderModel>>& expressOrderList() const { return m_expressOrderList; }
    const std::string& type() const { return m_type; }
    int64_t pageNum() const { return m_pageNum; }

    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> btnView() const { return m_btnView; }
    std::shared_ptr<ui::Button> leftBtn() const { return m_leftBtn; }
    std::shared_ptr<ui::Button> rightBtn() const { return m_rightBtn; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<MyExpressViewController> self();
    void initSelectBtnStyle();
    void initBasicDataInfo();
    void endRefreshing();
    void push(std::shared_ptr<ui::ViewController> page);

    std::vector<std::shared_ptr<ExpressOrderModel>> m_expressOrderList;
    // The list (m_type) the rows held belong to; none before any came.
    std::optional<std::string> m_listType;
    std::string m_type { "0" };
    int64_t m_pageNum { 1 };
    uint64_t m_loadNumber { 0 };

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_btnView;
    std::shared_ptr<ui::Button> m_leftBtn;
    std::shared_ptr<ui::Button> m_rightBtn;
};
