#pragma once

// Registers the neighbourhood subsystem's screens that the foundation opens. None yet.
void registerNeighbourhoodScreens();
