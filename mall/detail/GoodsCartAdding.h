#pragma once

#include "app/CartWares.h"

#include <functional>

class BaseViewController;

// One more unit of a goods in the resident's cart, from a goods page: the local cart takes the unit, then the
// server's cart is told (BaseViewController::updateCartInfoToServerSuccess), and added runs once it has taken it.
// A request that fails is said by a toast of its failure text, and the unit tried is taken back out of the local
// cart, so that the cart, and every badge that counts it, holds only what the server's cart took; then notAdded
// runs. A refusal is said by the base page, which rebuilds the local cart from the server's. Answers false, and
// sends nothing, when the local cart could not take the unit (the resident has been told why).
bool addOneUnitToCart(
    BaseViewController& page, const CartWares& wares, std::function<void()> added, std::function<void()> notAdded = {});
