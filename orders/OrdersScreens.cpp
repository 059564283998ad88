#include "orders/OrdersScreens.h"

void registerOrdersScreens() { }
