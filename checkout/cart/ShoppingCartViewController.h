#pragma once

#include "app/BaseViewController.h"
#include "app/Changes.h"
#include "app/ShopCartModel.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/LoadFailureView.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CartBottomBar;
class RecommendGoods;
class ShoppingCartHeaderView;

namespace ui {
class Button;
class Label;
}

// The shopping cart ("购物车"). Opened with from-type 1 it is a pushed page (back arrow, no tab bar); with any
// other value a tab page with the tab bar shown.
//
// Its lines live in the local cart table, which it fills from the server's cart while its own list is empty (or
// the last fill failed), and are shown in one section per seller (in the order of each seller's newest line), then one
// section of all service lines. The resident ticks lines, sections or everything, changes quantities (each change is
// written locally and sent to the server; a refused or failed change puts the row back to the line's count),
// deletes the ticked lines, and settles: the ticked goods must be on the shelf and in stock, then the
// confirm-order page gets the sections. Below the lines a strip recommends goods of the first seller.
//
// What it shows is the cart as it is now: coming back on screen after the local cart changed elsewhere (lines
// ordered, added on a goods page, renewed from the server) it takes the lines, quantities and total from the
// local table, keeping the ticks and the order of the lines that stayed. A fill that fails shows the lines it has
// (the local ones, or the server's it read when the local table cannot keep them) and says why; with no line at
// all it shows the failure and a way to load again, never an empty cart.
class ShoppingCartViewController : public BaseViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
public:
    using Sections = std::vector<ShopCartModel::List>;

    static constexpr int DeleteAlertTag = 20;

    ShoppingCartViewController();
    ~ShoppingCartViewController() override;

    std::string className() const override { return "ShoppingCartViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void keyboardDidShow(const foundation::Notification& notification) override;
    void keyboardDidHide() override;

    int64_t eFromType() const { return m_eFromType; }
    void setEFromType(int64_t type) { m_eFromType = type; }
    bool isPushedPage() const { return m_eFromType == 1; }

    // State.
    const ShopCartModel::List& cartWaresArray() const { return m_cartWaresArray; }
    const ShopCartModel::List& cartServiceArray() const { return m_cartServiceArray; }
    const Sections& cartGoodsArray() const { return m_cartGoodsArray; }
    const std::vector<std::string>& selectedCountInSection() const { return m_selectedCountInSection; }
    int64_t selectedCount() const { return m_selectedCount; }
    int64_t totalValCents() const { return m_totalValCents; }
    double totalVal() const { return static_cast<double>(m_totalValCents) / 100; }
    bool isEditting() const { return m_isEditting; }
    const std::vector<std::shared_ptr<RecommendGoods>>& recommendGoodsArray() const { return m_recommendGoodsArray; }
    // The line shown at a row, or null for an index outside the sections.
    std::shared_ptr<ShopCartModel> lineAt(const ui::IndexPath& indexPath) const;

    // Views.
    std::shared_ptr<CartBottomBar> carBar() const { return m_carBar; }
    std::shared_ptr<ui::TableView> tableView() const { return m_tableView; }
    std::shared_ptr<ui::View> cartBottomView() const { return m_cartBottomView; }
    std::shared_ptr<ui::Button> allCheckBox() const { return m_allCheckBox; }
    std::shared_ptr<ui::View> allCheckBoxView() const { return m_allCheckBoxView; }
    std::shared_ptr<ui::View> tableFooter() const { return m_tableFooter; }
    std::shared_ptr<ui::CollectionView> collectionView() const { return m_collectionView; }
    std::shared_ptr<ui::View> navRightItem() const { return m_navRightItem; }
    std::shared_ptr<ui::Button> rightBarTitle() const { return m_rightBarTitle; }

    // The goods lines in one section per seller (exact seller id text, an absent id being one seller too), in
    // the order of each seller's first line, keeping the lines' order within a section.
    static Sections sectionsBySeller(const ShopCartModel::List& lines);

    // Filling and drawing.
    void downLoadCartInfoFromServer();
    void updateCartWaresAndServiceArray();
    // The lines given (goods, then service lines, newest first) in place of those shown: lines shown before keep
    // their ticks and their order, lines not shown before come first, lines gone leave; sections, counts and the
    // all-check box follow.
    void takeCartLines(const ShopCartModel::List& wares, const ShopCartModel::List& services);
    // Why the last fill failed, while the page has no line to show; nothing otherwise.
    const std::optional<std::string>& loadFailure() const { return m_loadFailure; }
    std::shared_ptr<ui::LoadFailureView> failureView() const { return m_failureView; }
    void updateCarBarDispInfo();
    void getRecommendGoodsDataFromServer();

    // Ticking.
    void checkBoxStatusChanged(const ui::IndexPath& indexPath, bool selected);
    void checkBoxChangeHandlerForStatus(bool selected, const ShopCartModel& line, const ui::IndexPath& indexPath);
    void sectionCheckBoxClicked(int section);
    void allCheckBtnClickHandler();

    // The bar's right button: deletes the ticked lines in edit mode, else settles them.
    void rightBtnClickHandler();
    void rightBarButtonItemClickHandler();
    // The ticked goods are on the shelf and in stock; otherwise a toast names the first that is not.
    bool checkPaymentType();
    void clickedButtonAtIndex(ui::AlertView& alert, int index) override;
    void deleteSelectedLines();
    // Every removal asked by deleteSelectedLines has its answer: the page shows the local cart as it now is.
    void removalsAnswered(const std::optional<std::string>& notDeleted);

    // A quantity the stepper of the row reported.
    void cartCountChanged(const ui::IndexPath& indexPath, int64_t count);

    // Navigation.
    void storeBtnClicked(int section);
    void recommendGoodsBtnClickHandler();
    void hideKeyBoard();

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfSectionsInTableView(ui::TableView&) override;
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView&, int section) override;
    double heightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> viewForFooterInSection(ui::TableView&, int section) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // ui::CollectionViewDataSource / ui::CollectionViewDelegate
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath&) override;

private:
    void initNavBar();
    void initBasicDataInfo();
    void initCartBottomView();
    void initCartView();
    void takeServerCart(const ShopCartModel::List& lines);
    // The server's cart did not renew the local one: the lines there are shown (the server's lines read, when the
    // local table has none) and the message said; the next appearance asks again.
    void cartNotRenewed(const std::string& message, const ShopCartModel::List& read = {});
    void showCartLines();
    void settle();
    void reloadSection(int section);
    void redrawRow(const ui::IndexPath& indexPath);
    bool isSectionTicked(int section) const;
    int64_t lineCount() const;
    void setTabBadge(int64_t count);
    std::shared_ptr<ShoppingCartViewController> self();

    int64_t m_eFromType { 0 };
    ShopCartModel::List m_cartWaresArray;
    ShopCartModel::List m_cartServiceArray;
    Sections m_cartGoodsArray;
    std::vector<std::string> m_selectedCountInSection;
    int64_t m_selectedCount { 0 };
    int64_t m_totalValCents { 0 };
    bool m_isEditting { false };
    double m_keyboardInset { 0 };
    std::vector<std::shared_ptr<RecommendGoods>> m_recommendGoodsArray;
    ChangeWatch m_cartChanges { Changes::Kind::CartLines };
    // The lines shown are not the server's cart as last read: the fill failed, or its lines could not be kept.
    bool m_cartUnconfirmed { false };
    std::optional<std::string> m_loadFailure;

    std::shared_ptr<CartBottomBar> m_carBar;
    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::View> m_cartBottomView;
    std::shared_ptr<ui::Button> m_allCheckBox;
    std::shared_ptr<ui::View> m_allCheckBoxView;
    std::shared_ptr<ui::Label> m_allCheckLabel;
    std::shared_ptr<ui::View> m_tableFooter;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::Button> m_recommendGoodsBtn;
    std::shared_ptr<ui::View> m_topLine;
    std::shared_ptr<ui::View> m_bottomLine;
    std::shared_ptr<ui::View> m_bottomLine2;
    std::shared_ptr<ui::View> m_navRightItem;
    std::shared_ptr<ui::Button> m_rightBarTitle;
    std::shared_ptr<ui::LoadFailureView> m_failureView;
};
