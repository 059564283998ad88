#pragma once

#include "app/BaseViewController.h"

#include <memory>

namespace ui {
class Switch;
}

// "设置" of the door tab: whether an opened door plays a sound and whether it vibrates.
class OpenDoorSettingViewController : public BaseViewController {
public:
    std::string className() const override { return "OpenDoorSettingViewController"; }

    void viewDidLoad() override;

    // Sets each switch on exactly when its setting is "YES".
    void soundEffectSwitchAndshakeSwitchStatus();
    void soundEffectSwitchAction(ui::Switch& sender);
    void shakeSwitchAction(ui::Switch& sender);

    std::shared_ptr<ui::Switch> soundEffectSwitch() const { return m_soundEffectSwitch; }
    std::shared_ptr<ui::Switch> shakeSwitch() const { return m_shakeSwitch; }

private:
    std::shared_ptr<ui::Switch> addRow(double y, const std::string& caption);

    std::shared_ptr<ui::Switch> m_soundEffectSwitch;
    std::shared_ptr<ui::Switch> m_shakeSwitch;
};
