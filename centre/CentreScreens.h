#pragma once

// Registers the personal centre, the "我" tab, which is also the phone sign-in root.
void registerCentreScreens();
