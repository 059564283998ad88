#pragma once

#include "app/BaseViewController.h"
#include "app/SurroundBusinessModel.h"
#include "mall/WaresList.h"
#include "mall/stores/MarketCellDelegate.h"
#include "platform/ui/TableView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
}

// The neighbourhood shop ("禾巷集"): three tabs over one table, the everyday-discount goods of the chosen
// project (paged by ten, with a buy button that puts the goods in the cart and opens it), the project's life
// supermarkets and the nearby sellers, both with a call button. Every appearance loads all three lists, the
// discounts from their first page.
class NearShopViewController : public BaseViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public MarketCellDelegate {
public:
    enum class Tab { EverydayDiscount, LifeSupermarket, NearbyChoice };
    static constexpr int64_t kPerSize { 10 };

    std::string className() const override { return "NearShopViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    void getEverydayDiscountData();
    void getLifeSupermarketData();
    void getNearbyChoiceData();
    // Pull-down: the discounts from page 1, whatever tab is shown.
    void refresh();
    // Asks the next discount page only while the list holds exactly pageNum × 10 goods.
    void loadMore();

    // Tab taps: the tab becomes the only selected one and the table shows its rows.
    void clickEverydayDiscount();
    void clickLifeSupermarket();
    void clickNearbyChoice();
    std::optional<Tab> selectedTab() const;

    void buyNow(size_t row);
    void marketCell(LifeSupermarketTableViewCell& cell) override;
    void dialNearbyChoice(size_t row);

    int64_t pageNum() const { return m_pageNum; }
    const std::vector<WaresList>& everydayDiscountArray() const { return m_everydayDiscountArray; }
    const std::vector<SurroundBusinessModel>& lifeSupermarketArray() const { return m_lifeSupermarketArray; }
    const std::vector<SurroundBusinessModel>& surroundChoiceArray() const { return m_surroundChoiceArray; }
    const std::shared_ptr<ui::TableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<ui::Button>& everydayDisCount() const { return m_everydayDisCount; }
    const std::shared_ptr<ui::Button>& lifeSupermarket() const { return m_lifeSupermarket; }
    const std::shared_ptr<ui::Button>& nearbyChoice() const { return m_nearbyChoice; }

    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    std::shared_ptr<NearShopViewController> self();
    void selectTab(const std::shared_ptr<ui::Button>& tab);
    void endRefreshing();
    void showNoMoreDataWhenShort();
    // A list that did not come: the page of it asked (1 for the two lists that are not paged) and what is said.
    struct LoadFailure {
        int64_t page { 1 };
        std::string text;
    };
    // Marks how the tab's last load ended (nothing: it came); the tab shown says its failure in its list, and a
    // failure of another tab is told by a toast, and said in the list once its tab is shown.
    void setLoadOutcome(Tab tab, std::optional<LoadFailure> failure);
    void showLoadOutcome();
    void dial(const SurroundBusinessModel& business);
    void pushScreen(const std::shared_ptr<ui::ViewController>& screen);
    std::string readProjectId();

    std::shared_ptr<ui::Button> m_everydayDisCount;
    std::shared_ptr<ui::Button> m_lifeSupermarket;
    std::shared_ptr<ui::Button> m_nearbyChoice;
    std::shared_ptr<ui::TableView> m_tableView;
    std::vector<SurroundBusinessModel> m_lifeSupermarketArray;
    std::string m_projectId;
    int64_t m_pageNum { 1 };
    std::vector<WaresList> m_everydayDiscountArray;
    std::vector<SurroundBusinessModel> m_surroundChoiceArray;
    // Per tab, how its last load failed (nothing when it came); the table says the failure of the tab shown.
    std::array<std::optional<LoadFailure>, 3> m_failure {};
};
