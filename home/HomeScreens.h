#pragma once

// Registers the home subsystem's screens that the foundation opens: the home and butler tabs and the
// notice detail page.
void registerHomeScreens();
