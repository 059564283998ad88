// This suite opens SDL windows, and without a display it still starts SDL's video to find that out: what
// SDL, Xlib and D-Bus keep until the process ends is no leak of ours. The same libraries as in
// tests/lsan.supp, which the programs the suite starts read; this list covers the suite itself wherever it
// runs, with or without LSAN_OPTIONS.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libSDL2\n"
           "leak:_dl_open\n"
           "leak:_dl_init\n";
}
#endif
