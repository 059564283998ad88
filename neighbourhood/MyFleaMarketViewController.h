#pragma once

#include "app/BaseViewController.h"

// The resident's flea-market posts. Its list comes later.
class MyFleaMarketViewController : public BaseViewController {
public:
    std::string className() const override { return "MyFleaMarketViewController"; }

    void viewDidLoad() override;
};
