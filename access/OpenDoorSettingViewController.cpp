/*
 * Builds the settings page as two white rows, each holding a caption and a switch, below the
 * navigation bar. When the view loads, the switches are set from DoorFeedback's stored settings.
 * Every later change is written back, and switching a setting on plays one sample of it.
 */
#include "access/OpenDoorSettingViewController.h"

#include "access/DoorFeedback.h"
#include "platform/ui/Label.h"
#include "platform/ui/Switch.h"

void OpenDoorSettingViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(ui::Color::white(240.0 / 255));
    setTitle("设置");
    setNavBarLeftItemAsBackArrow();

    // Rows are 50 high and start at 79 (64 plus a 15 gap), so the second row starts at 129 and the
    // two rows touch.
    m_soundEffectSwitch = addRow(64 + 15, "开门提示音");
    m_shakeSwitch = addRow(64 + 15 + 50, "开门振动");
    // Both switches are subviews of this page's view, so a strong capture would keep the page
    // alive through its own controls.
    std::weak_ptr<OpenDoorSettingViewController> weak
        = std::static_pointer_cast<OpenDoorSettingViewController>(shared_from_this());
    m_soundEffectSwitch->addAction(ui::ControlEvent::ValueChanged, [weak](ui::Control& control) {
        if (auto page = weak.lock())
            page->soundEffectSwitchAction(static_cast<ui::Switch&>(control));
    });
    m_shakeSwitch->addAction(ui::ControlEvent::ValueChanged, [weak](ui::Control& control) {
        if (auto page = weak.lock())
            page->shakeSwitchAction(static_cast<ui::Switch&>(control));
    });
    // The switches are set from the stored settings only after both exist and have their actions.
    soundEffectSwitchAndshakeSwitchStatus();
}

std::shared_ptr<ui::Switch> OpenDoorSettingViewController::addRow(double y, const std::string& caption)
{
    auto width = view()->bounds().size.width;
    auto row = ui::make<ui::View>(ui::Rect { 0, y, width, 50 });
    row->setBackgroundColor(ui::Color::whiteColor());
    auto label = ui::make<ui::Label>(ui::Rect { 15, 0, width - 100, 50 });
    label->setText(caption);
    label->setFont(ui::Font::systemFont(16));
    label->setTextColor(ui::Color::rgb255(85, 85, 85));
    row->addSubview(label);
    // The switch is 51×31, right-aligned 15 from the edge and centred in the 50-high row: (50 -
    // 31) / 2 = 9.5.
    auto toggle = ui::make<ui::Switch>(ui::Rect { width - 15 - 51, 9.5, 51, 31 });
    toggle->setOnTintColor(ui::Color::rgb255(245, 164, 37));
    row->addSubview(toggle);
    // A half-point line on the row's bottom edge, starting 15 in from the left.
    auto rule = ui::make<ui::View>(ui::Rect { 15, 49.5, width - 15, 0.5 });
    rule->setBackgroundColor(ui::Color::rgb255(221, 221, 221));
    row->addSubview(rule);
    view()->addSubview(row);
    return toggle;
}

void OpenDoorSettingViewController::soundEffectSwitchAndshakeSwitchStatus()
{
    m_soundEffectSwitch->setOn(DoorFeedback::isOn(DoorFeedback::kSoundKey));
    m_shakeSwitch->setOn(DoorFeedback::isOn(DoorFeedback::kVibrationKey));
}

void OpenDoorSettingViewController::soundEffectSwitchAction(ui::Switch& sender)
{
    // The setting is stored first. Only switching on plays a sample; switching off is silent.
    DoorFeedback::setOn(DoorFeedback::kSoundKey, sender.isOn());
    if (sender.isOn())
        DoorFeedback::playSound();
}

void OpenDoorSettingViewController::shakeSwitchAction(ui::Switch& sender)
{
    DoorFeedback::setOn(DoorFeedback::kVibrationKey, sender.isOn());
    if (sender.isOn())
        DoorFeedback::vibrate();
}
