#pragma once

#include "app/BaseViewController.h"

#include <cstdint>
#include <string>

// The category picker. It keeps its mode (0 mall, 1 flea market); its categories come later.
class GoodsCatagoryViewController : public BaseViewController {
public:
    std::string className() const override { return "GoodsCatagoryViewController"; }

    void viewDidLoad() override;

    int64_t eGoodsCategoryModule() const { return m_module; }
    void setEGoodsCategoryModule(int64_t module) { m_module = module; }

private:
    int64_t m_module { 0 };
};
