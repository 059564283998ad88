#pragma once

#include "app/BaseViewController.h"

// The property payment pages. The web pages come later.
class PropertyBillWebViewController : public BaseViewController {
public:
    std::string className() const override { return "PropertyBillWebViewController"; }

    void viewDidLoad() override;
};
