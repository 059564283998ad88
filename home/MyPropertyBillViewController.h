#pragma once

#include "app/BaseViewController.h"

// The resident's property-payment orders, a web page to come.
class MyPropertyBillViewController : public BaseViewController {
public:
    std::string className() const override { return "MyPropertyBillViewController"; }

    void viewDidLoad() override;
};
