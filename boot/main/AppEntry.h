#pragma once

// The app's entry point, the one name the app module exports: the launcher looks it up by this name.
#define BRELLISK_APP_ENTRY "brellisk_main"

extern "C" __attribute__((visibility("default"))) int brellisk_main(int argc, char** argv);
