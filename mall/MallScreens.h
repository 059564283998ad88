#pragma once

// Registers the mall subsystem's screens that the foundation and the account library open: the
// home-services tab, the goods detail page,
// the mall front page and the flash-sale list.
void registerMallScreens();
