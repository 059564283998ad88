#pragma once

#include "app/BaseViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// "捷护": one button that calls the service hotline.
class PersonalCenterHotlineViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterHotlineViewController"; }

    void viewDidLoad() override;

    void telClick();

    // The service hotline, setting "service_hotline".
    static std::string hotline();

    std::shared_ptr<ui::Button> telButton() const { return m_telButton; }

private:
    std::shared_ptr<ui::Button> m_telButton;
};
