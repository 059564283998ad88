#pragma once

// Registers the account subsystem's screens that the foundation opens: the two sign-in roots (the
// personal centre is also the "我" tab), the phone binding and the project picker.
void registerAccountScreens();
