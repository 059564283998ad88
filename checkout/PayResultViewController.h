#pragma once

#include "app/BaseViewController.h"

#include <string>

// A result page with nothing of its own: only the base screen's set-up.
class PayResultViewController : public BaseViewController {
public:
    std::string className() const override { return "PayResultViewController"; }
};
