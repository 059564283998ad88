#pragma once

#include "app/BaseViewController.h"

// The estate phone book. Its numbers come later.
class UserfulTelNoListViewController : public BaseViewController {
public:
    std::string className() const override { return "UserfulTelNoListViewController"; }

    void viewDidLoad() override;
};
