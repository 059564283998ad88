#pragma once

#include "app/BaseViewController.h"

// The estate notice list. Its pages come later.
class MessageViewController : public BaseViewController {
public:
    std::string className() const override { return "MessageViewController"; }

    void viewDidLoad() override;
};
