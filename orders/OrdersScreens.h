#pragma once

// Registers the orders subsystem's screens that the foundation opens. None yet.
void registerOrdersScreens();
