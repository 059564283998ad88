#pragma once

// Registers the mall subsystem's screens that the foundation opens: the home-services tab.
void registerMallScreens();
