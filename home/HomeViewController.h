#pragma once

#include "app/BaseViewController.h"

// The home page, tab "首页" of the tab shell. Its banners, notices and service grid come later.
class HomeViewController : public BaseViewController {
public:
    std::string className() const override { return "HomeViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
