/*
 * Feeds the cart table and the recommend collection. Sections and rows come from m_cartGoodsArray,
 * and each line's type picks the service cell or the goods cell and its height. Every cell and
 * header is given callbacks that hold a weak pointer to the page together with the index path or
 * section, and these route user actions back to the page's action handlers.
 */
#include "checkout/cart/ShoppingCartViewController.h"

#include "checkout/cart/CartCountButton.h"
#include "checkout/cart/RecommendGoods.h"
#include "checkout/cart/ShoppingCartCollectionViewCell.h"
#include "checkout/cart/ShoppingCartFooterView.h"
#include "checkout/cart/ShoppingCartHeaderView.h"
#include "checkout/cart/ShoppingCartServiceTableViewCell.h"
#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

int ShoppingCartViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_cartGoodsArray.size());
}

int ShoppingCartViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    if (section < 0 || static_cast<size_t>(section) >= m_cartGoodsArray.size())
        return 0;
    return static_cast<int>(m_cartGoodsArray[static_cast<size_t>(section)].size());
}

std::shared_ptr<ui::TableViewCell> ShoppingCartViewController::cellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& indexPath)
{
    auto line = lineAt(indexPath);
    std::weak_ptr<ShoppingCartViewController> weak = std::static_pointer_cast<ShoppingCartViewController>(shared_from_this());
    // A row shows as ticked when the all-check box is on, even if the line's own flag is off.
    bool ticked = m_allCheckBox->isSelected() || (line && line->isSelected());
    // Lines of a non-zero type get the service cell, which has no count button.
    if (line && line->type() != 0) {
        auto cell = std::dynamic_pointer_cast<ShoppingCartServiceTableViewCell>(
            table.dequeueReusableCellWithIdentifier(ShoppingCartServiceTableViewCell::Identifier));
        if (!cell)
            cell = std::make_shared<ShoppingCartServiceTableViewCell>();
        cell->loadCellData(*line);
        cell->setCheckBoxSelectStatus(ticked);
        // Cells are reused, so the block is set again on each configure to carry the index path
        // that the cell now shows.
        cell->setCheckBoxStatusChangeBlock([weak, indexPath](bool selected) {
            if (auto page = weak.lock())
                page->checkBoxStatusChanged(indexPath, selected);
        });
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<ShoppingCartTableViewCell>(
        table.dequeueReusableCellWithIdentifier(ShoppingCartTableViewCell::Identifier));
    if (!cell)
        cell = std::make_shared<ShoppingCartTableViewCell>();
    // A position with no line gets an empty goods cell with no callbacks.
    if (!line)
        return cell;
    cell->loadCellData(*line);
    cell->setCheckBoxSelectStatus(ticked);
    cell->setCheckBoxStatusChangeBlock([weak, indexPath](bool selected) {
        if (auto page = weak.lock())
            page->checkBoxStatusChanged(indexPath, selected);
    });
    // Count changes from the cell's button go to cartCountChanged for this row.
    cell->countBtn()->setCartCountChangeBlock([weak, indexPath](int64_t count) {
        if (auto page = weak.lock())
            page->cartCountChanged(indexPath, count);
    });
    return cell;
}

double ShoppingCartViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath)
{
    auto line = lineAt(indexPath);
    // A missing line gets the goods row height.
    return line && line->type() != 0 ? ShoppingCartServiceTableViewCell::Height : ShoppingCartTableViewCell::Height;
}

double ShoppingCartViewController::heightForHeaderInSection(ui::TableView&, int) { return ShoppingCartHeaderView::Height; }

double ShoppingCartViewController::heightForFooterInSection(ui::TableView&, int) { return ShoppingCartFooterView::Height; }

std::shared_ptr<ui::View> ShoppingCartViewController::viewForHeaderInSection(ui::TableView&, int section)
{
    // A new header is built on each call. The shop name comes from the section's first line, and
    // "社区自营" is shown when that name is absent or empty.
    auto header = ShoppingCartHeaderView::make();
    header->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, ShoppingCartHeaderView::Height));
    header->setSection(section);
    auto line = lineAt({ section, 0 });
    auto name = line ? line->sellerName().value_or("") : std::string();
    header->shopName()->setText(name.empty() ? "社区自营" : name);
    header->sectionCheckBox()->setSelected(isSectionTicked(section));
    std::weak_ptr<ShoppingCartViewController> weak = std::static_pointer_cast<ShoppingCartViewController>(shared_from_this());
    // The blocks read view.section() at tap time rather than capturing the section number.
    header->setSectionCheckBoxClickBlock([weak](ShoppingCartHeaderView& view) {
        if (auto page = weak.lock())
            page->sectionCheckBoxClicked(view.section());
    });
    header->setStoreBtnBlock([weak](ShoppingCartHeaderView& view) {
        if (auto page = weak.lock())
            page->storeBtnClicked(view.section());
    });
    return header;
}

std::shared_ptr<ui::View> ShoppingCartViewController::viewForFooterInSection(ui::TableView&, int)
{
    auto footer = ShoppingCartFooterView::make();
    footer->setFrame(ui::Rect(0, 0, ui::Window::screenSize().width, ShoppingCartFooterView::Height));
    return footer;
}

int ShoppingCartViewController::numberOfItemsInSection(ui::CollectionView&, int)
{
    return static_cast<int>(m_recommendGoodsArray.size());
}

std::shared_ptr<ui::CollectionViewCell> ShoppingCartViewController::cellForItemAtIndexPath(
    ui::CollectionView& collection, const ui::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<ShoppingCartCollectionViewCell>(
        collection.dequeueReusableCell(ShoppingCartCollectionViewCell::Identifier, indexPath));
    auto item = indexPath.item();
    // A cell is filled only when it has the expected class and the item is in range; otherwise it
    // is returned as dequeued.
    if (cell && item >= 0 && static_cast<size_t>(item) < m_recommendGoodsArray.size())
        cell->loadCellData(*m_recommendGoodsArray[static_cast<size_t>(item)]);
    return cell;
}
