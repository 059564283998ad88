#include "checkout/CheckoutScreens.h"

void registerCheckoutScreens() { }
