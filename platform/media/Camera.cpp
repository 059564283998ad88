/*
 * Keeps the camera's shared state in one function-local static: a picture set in code, which
 * outranks the "camera_scene" file, and the observers, keyed by tokens from a counter that starts
 * at 1, so 0 is never handed out. setScene stores the picture and then calls every observer.
 */
#include "platform/media/Camera.h"

#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace media {

namespace {

    struct State {
        std::optional<ui::Image> scene;
        std::map<uint64_t, Camera::Observer> observers;
        uint64_t nextToken { 1 };
    };

    State& state()
    {
        static State state;
        return state;
    }

    bool isTrue(std::string text)
    {
        // Lower-cased first, so "TRUE" and "Yes" count too.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text == "true" || text == "yes" || text == "1";
    }

}

bool Camera::isAvailable() { return isTrue(foundation::Settings::shared().get("camera_available", "false")); }

// Only the exact text "denied" refuses access; a missing setting grants it.
bool Camera::isAccessGranted() { return foundation::Settings::shared().get("camera_access", "granted") != "denied"; }

std::optional<std::string> Camera::unavailableReason()
{
    if (!isAvailable())
        return "No camera is available";
    if (!isAccessGranted())
        return "Camera access is denied";
    return std::nullopt;
}

ui::Image Camera::scene()
{
    if (state().scene)
        return *state().scene;
    // The file is read again on each call; with neither source the picture is empty.
    if (auto file = foundation::Settings::shared().get("camera_scene"))
        return ui::Image::fromFile(*file);
    return {};
}

void Camera::setScene(const ui::Image& image)
{
    state().scene = image;
    // Copied: an observer may add or remove observers.
    auto observers = state().observers;
    for (auto& [token, observer] : observers)
        observer();
}

uint64_t Camera::addObserver(Observer observer)
{
    auto token = state().nextToken++;
    state().observers[token] = std::move(observer);
    return token;
}

void Camera::removeObserver(uint64_t token) { state().observers.erase(token); }

// Drops only the set picture; observers stay and are not told.
void Camera::reset() { state().scene.reset(); }

}
