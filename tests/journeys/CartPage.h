#pragma once

#include "checkout/cart/ShoppingCartTableViewCell.h"
#include "checkout/cart/ShoppingCartViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/journeys/SignedInJourney.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace journeytest {

// The cart page's lines as "goods/style/count", sorted.
inline std::vector<std::string> cartPageLines(const ShoppingCartViewController& cart)
{
    std::vector<std::string> lines;
    for (auto& section : cart.cartGoodsArray()) {
        for (auto& line : section)
            lines.push_back(line->wsId().value_or("") + "/" + line->waresStyle().value_or("") + "/"
                + std::to_string(line->count()));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The row of the cart page's line of that goods and style, scrolled into view in the window; none when the page has
// no such line.
inline std::shared_ptr<ShoppingCartTableViewCell> cartRow(
    ShoppingCartViewController& cart, ui::Window& window, const std::string& goodsId, const std::string& style)
{
    auto& sections = cart.cartGoodsArray();
    for (size_t s = 0; s < sections.size(); ++s) {
        for (size_t r = 0; r < sections[s].size(); ++r) {
            if (sections[s][r]->wsId() == goodsId && sections[s][r]->waresStyle() == style) {
                ui::IndexPath at { static_cast<int>(s), static_cast<int>(r) };
                cart.tableView()->scrollToRowAtIndexPath(at, ui::TableViewScrollPosition::Middle, false);
                window.layoutIfNeeded();
                return std::dynamic_pointer_cast<ShoppingCartTableViewCell>(
                    cart.tableView()->cellForRowAtIndexPath(at));
            }
        }
    }
    return nullptr;
}

// The demo resident's journeys through the cart page.
class CartPageJourney : public SignedInJourney {
protected:
    // The cart page, opened from the personal centre's cart row after backing out of the page on top (the tab bar
    // shows only on a tab's first page); it asks the operator for the cart.
    std::shared_ptr<ShoppingCartViewController> openCart()
    {
        if (auto tabs = shell()) {
            if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->selectedViewController()))
                stack->popToRootViewController(false);
            settle();
        }
        auto me = openMeTab();
        EXPECT_TRUE(me);
        if (!me)
            return nullptr;
        EXPECT_TRUE(harness.tapText("购物车"));
        settle();
        auto cart = std::dynamic_pointer_cast<ShoppingCartViewController>(me->topViewController());
        EXPECT_TRUE(cart);
        return cart;
    }
};

}
