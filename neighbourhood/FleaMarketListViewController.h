#pragma once

#include "app/BaseViewController.h"

// The flea-market list. Its items come later.
class FleaMarketListViewController : public BaseViewController {
public:
    std::string className() const override { return "FleaMarketListViewController"; }

    void viewDidLoad() override;
};
