#pragma once

// Registers the door subsystem's screens that the foundation opens: the door tab and the visitor pages that
// no screen opens.
void registerAccessScreens();
