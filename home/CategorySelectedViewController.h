#pragma once

#include "app/BaseViewController.h"

// The repair category picker that starts a repair post. Its categories come later.
class CategorySelectedViewController : public BaseViewController {
public:
    std::string className() const override { return "CategorySelectedViewController"; }

    void viewDidLoad() override;
};
