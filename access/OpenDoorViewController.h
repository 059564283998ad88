#pragma once

#include "app/BaseViewController.h"

// The door page, tab "开门" of the tab shell. Door opening comes later.
class OpenDoorViewController : public BaseViewController {
public:
    std::string className() const override { return "OpenDoorViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
