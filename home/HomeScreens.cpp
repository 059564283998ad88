/*
 * Fills the shared screen registry with makers for the home subsystem's pages, so other code can
 * open them without including their headers. Each maker builds a new page on every call.
 */
#include "home/HomeScreens.h"

#include "app/Screens.h"
#include "home/bills/PropertyBillViewController.h"
#include "home/butler/HouseKeepViewController.h"
#include "home/butler/MessageDetailViewController.h"
#include "home/service/CustomerServiceCenterViewController.h"
#include "home/tab/HomeViewController.h"

void registerHomeScreens()
{
    auto& screens = Screens::shared();
    screens.home = [] { return std::make_shared<HomeViewController>(); };
    screens.houseKeep = [] { return std::make_shared<HouseKeepViewController>(); };
    // The notice detail maker stores the id on the page before handing the page out.
    screens.messageDetail = [](const std::string& msgid) {
        auto page = std::make_shared<MessageDetailViewController>();
        page->setMessageMsgid(msgid);
        return page;
    };
    screens.propertyBill = [] { return std::make_shared<PropertyBillViewController>(); };
    screens.customerServiceCenter = [] { return std::make_shared<CustomerServiceCenterViewController>(); };
}
