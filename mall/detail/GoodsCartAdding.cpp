/*
 * Adds one unit of a goods to the local cart and then asks the base page to send the cart to the
 * server. The request's callbacks report the outcome. When the request fails, the same unit is
 * removed again from the matching cart line.
 */
#include "mall/detail/GoodsCartAdding.h"

#include "app/BaseViewController.h"
#include "app/DBOperation.h"

namespace {

// The unit added for a request that failed leaves the current project's line of that goods and style again.
void takeBackOneUnit(const CartWares& wares)
{
    auto& cart = DBOperation::Instance();
    // Only the first type-0 line that matches both id and style is touched. A line of 2 drops to
    // 1, and a line of 1 is deleted.
    for (auto& line : cart.getAllWaresOrServiceDataInCartByType(0)) {
        if (line->wsId() != wares.goodsId || line->waresStyle() != wares.selectedStyle)
            continue;
        if (line->count() > 1)
            cart.updateWaresData(wares.goodsId, wares.selectedStyle, line->count() - 1);
        else
            cart.deleteWaresDataFromCart(wares.goodsId, wares.selectedStyle);
        return;
    }
}

}

bool addOneUnitToCart(
    BaseViewController& page, const CartWares& wares, std::function<void()> added, std::function<void()> notAdded)
{
    if (!DBOperation::Instance().addWaresToCart(wares))
        return false;
    page.updateCartInfoToServerSuccess(
        [added = std::move(added)](const std::string&) {
            if (added)
                added();
        },
        RequestFailure::toast([wares, notAdded = std::move(notAdded)](const RequestError&) {
            takeBackOneUnit(wares);
            if (notAdded)
                notAdded();
        }));
    return true;
}
