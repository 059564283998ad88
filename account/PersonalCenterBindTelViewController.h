#pragma once

#include "app/BaseViewController.h"

// The phone-binding page. Its form comes later.
class PersonalCenterBindTelViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterBindTelViewController"; }
};
