#pragma once

#include "platform/ui/Window.h"

#include <memory>
#include <string>

namespace ui {
class Button;
}

// A full-screen overlay window for the outcome of a door opening: a white card with an animated door (or a
// failure picture) and a short text, and a gift picture with a close button. One shared overlay, made on
// first use; every outcome adds a new card above the earlier ones.
class OpenDoorAnimation : public ui::Window {
public:
    static constexpr int kOpened { 0 };
    static constexpr int kNotOpened { 1 };

    static std::shared_ptr<OpenDoorAnimation> share();
    // Lets the shared overlay go, so that the next share() makes a new one; for tests between cases.
    static void dropShared();
    static void showOpenDoorAnimation(const std::string& text, int successOrFail);
    static void showGiveToken();

    const char* className() const override { return "OpenDoorAnimation"; }

    // A new white card, centred 20 points below the window's centre.
    void logoInit();
    void gifAnimation(const std::string& text, int successOrFail);
    void giveToken();
    void cancelBtn(ui::Button& sender);

    std::shared_ptr<ui::View> logoView() const { return m_logoView; }

    // Made by share(); public for std::make_shared.
    OpenDoorAnimation();

private:
    std::shared_ptr<ui::View> m_logoView;
};
