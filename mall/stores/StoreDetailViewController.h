#pragma once

#include "app/BaseViewController.h"

// A store's own page; it shows only the base page.
class StoreDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "StoreDetailViewController"; }
};
