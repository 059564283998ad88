/*
 * Reads and writes the door's sound and vibration switches, and plays the feedback that an opened
 * door calls for.
 */
#include "access/DoorFeedback.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/media/Sound.h"

bool DoorFeedback::isOn(const char* key) { return foundation::UserDefaults::standard().string(key) == "YES"; }

// Not forced to storage: the store saves in its own time.
void DoorFeedback::setOn(const char* key, bool on) { foundation::UserDefaults::standard().setString(key, on ? "YES" : "NO"); }

void DoorFeedback::playSound()
{
    auto sound = media::Sound::createSystemSound(kSoundFile);
    // A zero sound id means no sound was created, so nothing plays.
    if (sound != 0)
        media::Sound::playAlertSound(sound);
}

void DoorFeedback::vibrate() { media::Sound::vibrate(); }

void DoorFeedback::soundSetting()
{
    if (isOn(kSoundKey))
        playSound();
    if (isOn(kVibrationKey))
        vibrate();
}
