#pragma once

#include <SDL.h>
#include <string>

namespace render {

// The SDL functions the host window calls, each spelt without its "SDL_" prefix.
// clang-format off
#define BRELLISK_SDL_FUNCTIONS(X)                                                                               \
    X(CreateRenderer) X(CreateTexture) X(CreateWindow) X(DestroyRenderer) X(DestroyTexture) X(DestroyWindow)    \
    X(free) X(GetClipboardText) X(GetCurrentVideoDriver) X(GetDisplayDPI) X(GetDisplayUsableBounds) X(GetError) \
    X(GetMouseFocus) X(GetMouseState) X(GetRendererOutputSize) X(GetWindowSize) X(InitSubSystem)               \
    X(IsTextInputActive) X(PollEvent) X(PushEvent) X(QuitSubSystem) X(RegisterEvents) X(RenderClear)           \
    X(RenderCopy) X(RenderPresent) X(ResetHint) X(SetHint) X(SetTextInputRect) X(SetWindowMinimumSize)         \
    X(SetWindowSize) X(StartTextInput) X(StopTextInput) X(UpdateTexture) X(WaitEventTimeout)
// clang-format on

// SDL, loaded the first time a window is wanted. SDL brings the audio, X11 and Wayland libraries with it;
// linked into the program they were mapped and relocated at every start, also by runs that never open a
// window (a snapshot, --version). Once loaded it stays loaded: SDL keeps threads and handlers of its own.
class SdlLibrary {
public:
    // The loaded library, or nullptr with error saying why it cannot be loaded.
    static const SdlLibrary* load(std::string& error);
    // Starts loading on a thread of its own: a window wanted soon then opens without waiting for SDL and
    // its display libraries, which load while the app builds its first screen. load() waits for it.
    static void startLoading();

#define BRELLISK_SDL_MEMBER(name) decltype(&::SDL_##name) name { nullptr };
    BRELLISK_SDL_FUNCTIONS(BRELLISK_SDL_MEMBER)
#undef BRELLISK_SDL_MEMBER
};

}
