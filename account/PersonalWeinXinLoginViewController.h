#pragma once

#include "app/BaseViewController.h"

// The WeChat sign-in page, the sign-in root when WeChat is installed. Its sign-in comes later.
class PersonalWeinXinLoginViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalWeinXinLoginViewController"; }
};
