#pragma once

#include "app/BaseViewController.h"

// The resident's service orders, a web page to come.
class ServiceOrderWebViewController : public BaseViewController {
public:
    std::string className() const override { return "ServiceOrderWebViewController"; }

    void viewDidLoad() override;
};
