#include "neighbourhood/NeighbourhoodScreens.h"

void registerNeighbourhoodScreens() { }
