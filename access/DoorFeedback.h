#pragma once

// What the phone does when a door has opened, by the door settings: the sound "4514.wav" once when
// "soundEffectSwitch" is "YES", one vibration when "shakeSwitch" is "YES"; any other value, or none, is off.
class DoorFeedback {
public:
    static constexpr const char* kSoundKey { "soundEffectSwitch" };
    static constexpr const char* kVibrationKey { "shakeSwitch" };
    static constexpr const char* kSoundFile { "4514.wav" };

    static bool isOn(const char* key);
    static void setOn(const char* key, bool on);
    static void playSound();
    static void vibrate();
    // soundSetting of the door pages.
    static void soundSetting();
};
