#pragma once

// Registers the door subsystem's screens that the foundation opens: the door tab.
void registerAccessScreens();
