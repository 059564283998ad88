#pragma once

#include "app/BaseViewController.h"

// The resident's group-buy tickets. Its list comes later.
class MyCouponsViewController : public BaseViewController {
public:
    std::string className() const override { return "MyCouponsViewController"; }

    void viewDidLoad() override;
};
