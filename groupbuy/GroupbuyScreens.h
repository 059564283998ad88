#pragma once

// Registers the group-buy subsystem's screens that the foundation opens. None yet.
void registerGroupbuyScreens();
