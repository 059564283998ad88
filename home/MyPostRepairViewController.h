#pragma once

#include "app/BaseViewController.h"

// The resident's repair and complaint posts. Its list comes later.
class MyPostRepairViewController : public BaseViewController {
public:
    std::string className() const override { return "MyPostRepairViewController"; }

    void viewDidLoad() override;
};
