#pragma once

#include "app/BaseViewController.h"

// The resident's group-buy orders. Its list comes later.
class GrouponOrderListViewController : public BaseViewController {
public:
    std::string className() const override { return "GrouponOrderListViewController"; }

    void viewDidLoad() override;
};
