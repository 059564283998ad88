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

// Called by the window when the first responder changes.
void show();
void hide();

}

}
