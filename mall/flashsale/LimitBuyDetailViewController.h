#pragma once

#include "app/BaseViewController.h"

#include <string>

// A flash-sale page with nothing of its own: only the base screen's set-up.
class LimitBuyDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "LimitBuyDetailViewController"; }
};
