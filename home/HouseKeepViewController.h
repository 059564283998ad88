#pragma once

#include "app/BaseViewController.h"

// The butler page, tab "管家" of the tab shell. Its property services come later.
class HouseKeepViewController : public BaseViewController {
public:
    std::string className() const override { return "HouseKeepViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
