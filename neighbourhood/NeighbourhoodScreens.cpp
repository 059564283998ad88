/*
 * Fills the shared screen table with a factory for each of this subsystem's pages, so code that
 * only sees the table can open them. Each factory makes a fresh page on every call. The two that
 * take an argument hand it to the page before returning it, so the page holds its business record
 * or project id before any caller can show it.
 */
#include "neighbourhood/NeighbourhoodScreens.h"

#include "app/Screens.h"
#include "neighbourhood/business/BusinessDetailViewController.h"
#include "neighbourhood/business/SurroundBusinessViewController.h"
#include "neighbourhood/flea/FleaMarketListViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingInfoViewController.h"
#include "neighbourhood/houses/newbuildings/BuildingsServicesBuildingShowViewController.h"
#include "neighbourhood/houses/rentsale/HousesServicesHouseAgencyViewController.h"

void registerNeighbourhoodScreens()
{
    auto& screens = Screens::shared();
    screens.fleaMarketList = [] { return std::make_shared<FleaMarketListViewController>(); };
    screens.surroundBusiness = [] { return std::make_shared<SurroundBusinessViewController>(); };
    // The opener's record is copied in before return: the detail page shows it at once and uses
    // its business id to ask the server for the current one.
    screens.businessDetail = [](const SurroundBusinessModel& business) {
        auto page = std::make_shared<BusinessDetailViewController>();
        page->setBusinessModel(business);
        return page;
    };
    screens.houseAgency = [] { return std::make_shared<HousesServicesHouseAgencyViewController>(); };
    screens.buildingShow = [] { return std::make_shared<BuildingsServicesBuildingShowViewController>(); };
    // The project id is set before return, so it is in place before the page is shown.
    screens.buildingInfo = [](const std::string& projectId) {
        auto page = std::make_shared<BuildingsServicesBuildingInfoViewController>();
        page->setProjectId(projectId);
        return page;
    };
}
