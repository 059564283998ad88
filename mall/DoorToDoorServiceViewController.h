#pragma once

#include "app/BaseViewController.h"

// The home-services page, tab "到家" of the tab shell. Its services come later.
class DoorToDoorServiceViewController : public BaseViewController {
public:
    std::string className() const override { return "DoorToDoorServiceViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
