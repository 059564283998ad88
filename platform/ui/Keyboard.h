#pragma once

#include <string>

namespace ui {

// The on-screen keyboard: it appears when a text input becomes first responder and goes when none is.
// Its notifications carry "height" (points) in their user info.
namespace Keyboard {

inline const std::string WillShowNotification = "KeyboardWillShowNotification";
inline const std::string DidShowNotification = "KeyboardDidShowNotification";
inline const std::string WillHideNotification = "KeyboardWillHideNotification";
inline const std::string DidHideNotification = "KeyboardDidHideNotification";

// 216 points unless set.
double height();
void setHeight(double height);
bool isVisible();

// The height of a bar that the screen in front shows on top of the keyboard (0 unless set): inputs are
// kept clear of both. The screen sets it when it shows its bar.
double accessoryHeight();
void setAccessoryHeight(double points);
// Where the keyboard, with the bar on it, begins in a window of that height.
double topIn(double windowHeight);

// Called by the window when the first responder changes.
void show();
void hide();

}

}
