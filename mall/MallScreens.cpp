/*
 * Fills the shared screen table with factories for six mall pages, so code that opens those pages
 * through Screens builds them without including their headers. Each factory makes a new page on
 * every call.
 */
#include "mall/MallScreens.h"

#include "app/Screens.h"
#include "mall/GoodsListViewController.h"
#include "mall/detail/WaresDetailViewController.h"
#include "mall/flashsale/LimitBuyViewController.h"
#include "mall/services/DoorToDoorServiceViewController.h"
#include "mall/stores/NearShopViewController.h"
#include "mall/stores/StoreListViewController.h"

void registerMallScreens()
{
    auto& screens = Screens::shared();
    screens.doorToDoor = [] { return std::make_shared<DoorToDoorServiceViewController>(); };
    // This is the only factory that takes an argument: it sets the id on the page before handing
    // the page back.
    screens.waresDetail = [](const std::string& waresId) {
        auto page = std::make_shared<WaresDetailViewController>();
        page->setWaresId(waresId);
        return page;
    };
    screens.goodsList = [] { return std::make_shared<GoodsListViewController>(); };
    screens.limitBuy = [] { return std::make_shared<LimitBuyViewController>(); };
    screens.storeList = [] { return std::make_shared<StoreListViewController>(); };
    screens.nearShop = [] { return std::make_shared<NearShopViewController>(); };
}
