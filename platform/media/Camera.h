#pragma once

#include "platform/ui/Image.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace media {

// The device's camera. It exists when the setting "camera_available" says so (default no); access is
// refused when "camera_access" is "denied". What it sees is a picture that a test or the demo sets, else the
// image file named by the setting "camera_scene". Used on the main thread only.
class Camera {
public:
    using Observer = std::function<void()>;

    static bool isAvailable();
    static bool isAccessGranted();
    // Why the camera cannot be used, or nothing when it can.
    static std::optional<std::string> unavailableReason();

    static ui::Image scene();
    // Observers hear of every change of the scene.
    static void setScene(const ui::Image& image);
    static uint64_t addObserver(Observer observer);
    static void removeObserver(uint64_t token);

    static void reset();
};

}
