#pragma once

// Registers the checkout subsystem's screens that lower pages open: the result page and the pay-method page.
void registerCheckoutScreens();
