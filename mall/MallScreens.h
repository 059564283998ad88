#pragma once

// Registers the mall subsystem's screens that the foundation and the account library open: the
// home-services tab and the goods detail page.
void registerMallScreens();
