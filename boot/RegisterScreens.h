#pragma once

// Hands every subsystem's screens to the foundation's makers (app/Screens.h). The program entry and the
// journey tests call it before launching the app.
void registerAllScreens();
