#pragma once

#include "account/Favorite.h"
#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class Button;
class LoadFailureView;
class View;
}

// "我的收藏夹": the resident's favourites of one kind at a time, chosen with three tabs: goods ("7"),
// limit-buy goods ("3") and group-buys ("4"). A row opens the detail page of what it shows.
//
// Every load is tagged with the kind it asked for, and only the answer to the latest load is shown, so a
// slow answer for a tab left behind cannot replace the list of the tab on show. The rows keep the kind
// they were loaded for, and a tap opens the detail page of that kind, even while the next tab's list is
// still on its way. Back on screen after a star was turned on or off elsewhere, the list is loaded again.
class PersonalCenterMyFavoriteViewController : public BaseViewController,
                                               public ui::TableViewDataSource,
                                               public ui::TableViewDelegate {
public:
    static constexpr const char* GoodsType = "7";
    static constexpr const char* LimitBuyType = "3";
    static constexpr const char* GrouponType = "4";

    std::string className() const override { return "PersonalCenterMyFavoriteViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void clickCommodityBtn();
    void clickLimiteBtn();
    void clickGrouponBtn();
    void getFavDataFromServer();

    // The kind of the tab selected last.
    const std::string& favSelected() const { return m_favSelected; }
    const std::vector<std::shared_ptr<Favorite>>& favDataArray() const { return m_favDataArray; }
    // The kind the rows on show were loaded for; empty before the first answer.
    const std::string& favDataType() const { return m_favDataType; }

    std::shared_ptr<ui::View> headerView() const { return m_headerView; }
    std::shared_ptr<ui::Button> commodityBtn() const { return m_commodityBtn; }
    std::shared_ptr<ui::Button> limiteBtn() const { return m_limiteBtn; }
    std::shared_ptr<ui::Button> grouponBtn() const { return m_grouponBtn; }
    std::shared_ptr<ui::TableView> table() const { return m_table; }
    // Shown in place of the list when a load failed with no row to keep.
    std::shared_ptr<ui::LoadFailureView> failureView() const { return m_failureView; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<PersonalCenterMyFavoriteViewController> self();
    std::shared_ptr<ui::Button> makeTab(const std::string& title, void (PersonalCenterMyFavoriteViewController::*action)());
    void selectTab(const std::shared_ptr<ui::Button>& tab, const std::string& type);

    std::string m_favSelected { GoodsType };
    std::vector<std::shared_ptr<Favorite>> m_favDataArray;
    std::string m_favDataType;
    uint64_t m_loadGeneration { 0 };
    std::shared_ptr<ui::LoadFailureView> m_failureView;
    ChangeWatch m_favouriteChanges { Changes::Kind::Favourites };

    std::shared_ptr<ui::View> m_headerView;
    std::shared_ptr<ui::Button> m_commodityBtn;
    std::shared_ptr<ui::Button> m_limiteBtn;
    std::shared_ptr<ui::Button> m_grouponBtn;
    std::shared_ptr<ui::TableView> m_table;
};
