#include "neighbourhood/NeighbourhoodScreens.h"

#include "app/Screens.h"
#include "neighbourhood/BusinessDetailViewController.h"
#include "neighbourhood/FleaMarketListViewController.h"
#include "neighbourhood/SurroundBusinessViewController.h"

void registerNeighbourhoodScreens()
{
    auto& screens = Screens::shared();
    screens.fleaMarketList = [] { return std::make_shared<FleaMarketListViewController>(); };
    screens.surroundBusiness = [] { return std::make_shared<SurroundBusinessViewController>(); };
    screens.businessDetail = [](const SurroundBusinessModel& business) {
        auto page = std::make_shared<BusinessDetailViewController>();
        page->setBusinessModel(business);
        return page;
    };
}
