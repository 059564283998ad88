#pragma once

// Registers the checkout subsystem's screens that the foundation opens. None yet: the foundation only
// reaches the pay-method page through the app delegate's payment-result block.
void registerCheckoutScreens();
