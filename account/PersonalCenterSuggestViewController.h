#pragma once

#include "app/BaseViewController.h"

// The suggestion page "改进建议". Its form comes later; for now it shows its title and a way back.
class PersonalCenterSuggestViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterSuggestViewController"; }

    void viewDidLoad() override
    {
        BaseViewController::viewDidLoad();
        setTitle("改进建议");
        setNavBarLeftItemAsBackArrow();
    }
};
