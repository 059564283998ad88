#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/TabBarController.h"

#include <memory>
#include <string>
#include <vector>

class BaseViewController;

// The app's main interface: five tabs (home, butler, door, home services, me), each a navigation stack of
// its own, on a solid white bar whose selected item shows its own-colour picture and an orange title. When
// it loads it probes in the background whether the signed-in user has any house or address, and fills the
// local cart from the signed-in resident's cart on the server.
class MainViewController : public ui::TabBarController {
public:
    static constexpr size_t TabCount = 5;

    std::string className() const override { return "MainViewController"; }

    void viewDidLoad() override;

    void loadTabBarViewControllers();
    // Gives the item of the tab with that tag its selected look.
    void setTabBarItemSelectedEffect(ui::TabBarItem& item, size_t tag);
    // The house-record probe: an empty answer for a signed-in user empties "authenStatus".
    void addressAuthen();

    const std::vector<std::string>& barItemSelImgNameArray() const { return m_barItemSelImgNameArray; }
    // The screen whose request road the probe uses; made on first use, never shown.
    std::shared_ptr<BaseViewController> baseVC();
    // The view behind the bar's items that makes the bar solid white.
    std::shared_ptr<ui::View> barBackgroundView() const { return m_barBackgroundView; }

    static ui::Color selectedTitleColor() { return ui::Color::rgb255(245, 164, 37); }

private:
    std::vector<std::string> m_barItemSelImgNameArray;
    std::shared_ptr<BaseViewController> m_baseVC;
    std::shared_ptr<ui::View> m_barBackgroundView;
};
