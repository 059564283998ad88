#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace media {

// System sounds and vibration. Nothing is heard on the desktop: every sound played is recorded.
class Sound {
public:
    static constexpr uint32_t VibrateSystemSoundID = 4095;

    struct Played {
        uint32_t soundId { 0 };
        std::string file; // empty for the system's own sounds
        bool alert { false };
        bool operator==(const Played&) const = default;
    };

    // A sound made from a file (a relative path is looked up among the resources); 0 when there is none.
    static uint32_t createSystemSound(const std::filesystem::path& file);
    static void disposeSystemSound(uint32_t soundId);
    static void playSystemSound(uint32_t soundId);
    static void playAlertSound(uint32_t soundId);
    static void vibrate() { playSystemSound(VibrateSystemSoundID); }

    static const std::vector<Played>& played();
    static size_t vibrationCount();
    static void reset();
};

}
