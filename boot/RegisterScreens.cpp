/*
 * Calls the nine subsystems' registration functions one after another, account first and
 * neighbourhood last.
 */
#include "boot/RegisterScreens.h"

#include "access/AccessScreens.h"
#include "account/AccountScreens.h"
#include "centre/CentreScreens.h"
#include "checkout/CheckoutScreens.h"
#include "groupbuy/GroupbuyScreens.h"
#include "home/HomeScreens.h"
#include "mall/MallScreens.h"
#include "neighbourhood/NeighbourhoodScreens.h"
#include "orders/OrdersScreens.h"

// Nothing here reports failure; a maker left empty shows up later as a null screen in DemoScreens'
// registered openers.
void registerAllScreens()
{
    registerAccountScreens();
    registerCentreScreens();
    registerAccessScreens();
    registerHomeScreens();
    registerMallScreens();
    registerCheckoutScreens();
    registerOrdersScreens();
    registerGroupbuyScreens();
    registerNeighbourhoodScreens();
}
