#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

namespace foundation {
class Timer;
}

namespace ui {
class Label;
}

// The app's one toast: a dark rounded box with one line of white text, 60 points above the bottom of the
// key window, or above the keyboard's top while the keyboard is up. It fades in over 0.5 s, stays 1.5 s and
// fades out over 0.5 s; a new text while it shows replaces the text and size and restarts the wait. Screens
// reach it through Common::showBottomToast.
class AppToast : public ui::View {
public:
    static std::shared_ptr<AppToast> shareInstance();

    const char* className() const override { return "AppToast"; }

    // The position is accepted for the callers' sake: every toast stands in the same place.
    void showToastWith(const std::string& text, int position);
    // Fades out, then leaves the window unless a new text came meanwhile.
    void hiddenToast();

    std::shared_ptr<ui::View> backgroundView() const { return m_backgroundView; }
    std::shared_ptr<ui::Label> textLabel() const { return m_textLabel; }
    // The running display timer, or null.
    std::shared_ptr<foundation::Timer> timer() const { return m_timer; }

private:
    AppToast() = default;
    void setUp();
    void pinToEdges(const std::shared_ptr<ui::View>& view);
    void startDisplayTimer();
    // Pins the box to the window it is on, above the keyboard when that is up.
    void placeOnWindow();

    std::shared_ptr<ui::View> m_backgroundView;
    std::shared_ptr<ui::Label> m_textLabel;
    std::shared_ptr<foundation::Timer> m_timer;
    ui::Size m_boxSize;
    // Counts the texts shown, so that a fade-out's end knows whether the toast was shown again meanwhile.
    uint64_t m_showCount { 0 };
};
