#pragma once

// The pay-method page's delegate lives in the foundation, so that pages below the checkout can hear a
// payment's outcome too.
#include "app/PayMethodViewDelegate.h"
