#pragma once

#include "app/BaseViewController.h"

// The nearby-business list. Its businesses come later.
class SurroundBusinessViewController : public BaseViewController {
public:
    std::string className() const override { return "SurroundBusinessViewController"; }

    void viewDidLoad() override;
};
