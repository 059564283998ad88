#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/Image.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

// "积分": the resident's avatar, member level and points as the last sign-in stored them. The page asks
// the server for nothing; its button leads to the level rules.
class PersonalCenterIntegralViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalCenterIntegralViewController"; }

    void viewDidLoad() override;

    // The picture the opener already has (the profile page); without one the stored avatar address is loaded.
    void setMyAvatar(ui::Image image) { m_myAvatar = std::move(image); }
    const ui::Image& myAvatar() const { return m_myAvatar; }

    void toIntegralRule();

    std::shared_ptr<ui::ImageView> headIcon() const { return m_headIcon; }
    std::shared_ptr<ui::Label> membersLevel() const { return m_membersLevel; }
    std::shared_ptr<ui::Label> currentIntegral() const { return m_currentIntegral; }
    std::shared_ptr<ui::Button> ruleButton() const { return m_ruleButton; }

private:
    ui::Image m_myAvatar;
    std::shared_ptr<ui::ImageView> m_headIcon;
    std::shared_ptr<ui::Label> m_membersLevel;
    std::shared_ptr<ui::Label> m_currentIntegral;
    std::shared_ptr<ui::Button> m_ruleButton;
};
