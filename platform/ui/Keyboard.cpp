#include "platform/ui/Keyboard.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui::Keyboard {

namespace {

    constexpr double defaultHeight = 216;
    const std::string heightSetting = "keyboard_height";

    bool s_visible { false };
    double s_accessoryHeight { 0 };

    void postPair(const std::string& will, const std::string& did)
    {
        foundation::ValueMap info { { "height", height() } };
        auto& center = foundation::NotificationCenter::defaultCenter();
        center.post(will, info);
        center.post(did, info);
    }

}

// The height lives in the settings so that a test's fresh settings also give a fresh keyboard.
double height()
{
    auto text = foundation::Settings::shared().get(heightSetting);
    if (!text)
        return defaultHeight;
    char* end = nullptr;
    double value = std::strtod(text->c_str(), &end);
    if (end == text->c_str() || value <= 0)
        return defaultHeight;
    return value;
}

void setHeight(double value) { foundation::Settings::shared().set(heightSetting, std::to_string(value)); }

bool isVisible() { return s_visible; }

double accessoryHeight() { return s_accessoryHeight; }

void setAccessoryHeight(double points) { s_accessoryHeight = std::isfinite(points) ? std::max(0.0, points) : 0; }

double topIn(double windowHeight) { return windowHeight - height() - accessoryHeight(); }

void show()
{
    if (s_visible)
        return;
    // Observers asking isVisible() during "will show" already see the keyboard coming.
    s_visible = true;
    postPair(WillShowNotification, DidShowNotification);
}

void hide()
{
    if (!s_visible)
        return;
    s_visible = false;
    // The next screen to show its bar on the keyboard says so again.
    s_accessoryHeight = 0;
    postPair(WillHideNotification, DidHideNotification);
}

}
