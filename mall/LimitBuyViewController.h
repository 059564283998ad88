#pragma once

#include "app/BaseViewController.h"

// The flash-sale list. Its goods and count-downs come later.
class LimitBuyViewController : public BaseViewController {
public:
    std::string className() const override { return "LimitBuyViewController"; }

    void viewDidLoad() override;
};
