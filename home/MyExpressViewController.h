#pragma once

#include "app/BaseViewController.h"

// The resident's parcel orders. Its list comes later.
class MyExpressViewController : public BaseViewController {
public:
    std::string className() const override { return "MyExpressViewController"; }

    void viewDidLoad() override;
};
