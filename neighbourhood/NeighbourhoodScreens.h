#pragma once

// Registers the neighbourhood subsystem's screens that lower layers open: the flea-market list and the
// nearby-business list and detail, and the house pages that nothing opens yet.
void registerNeighbourhoodScreens();
