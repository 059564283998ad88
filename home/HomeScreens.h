#pragma once

// Registers the home subsystem's screens that the foundation opens: the home and butler tabs, the notice
// detail page, and the native bill page and customer-service centre, which only the demo and tests open.
void registerHomeScreens();
