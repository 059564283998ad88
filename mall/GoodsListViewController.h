#pragma once

#include "app/BaseViewController.h"

// The mall front page. Its categories and goods come later.
class GoodsListViewController : public BaseViewController {
public:
    std::string className() const override { return "GoodsListViewController"; }

    void viewDidLoad() override;
};
