/*
 * Keeps a process-wide record in place of audio. The record holds a map from sound ids to the file
 * names they were made from, the next id to hand out, and a list of every play. Creation first
 * checks that the file exists. Plays are appended whether their id is known or not, and reset
 * restores the initial state.
 */
#include "platform/media/Sound.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <map>

namespace media {

namespace {

    struct State {
        std::map<uint32_t, std::string> sounds;
        uint32_t nextId { 1 };
        std::vector<Sound::Played> played;
    };

    State& state()
    {
        static State state;
        return state;
    }

    void play(uint32_t soundId, bool alert)
    {
        // Vibration, and any id never created or already disposed, is recorded with an empty file.
        std::string file;
        if (soundId != Sound::VibrateSystemSoundID) {
            auto it = state().sounds.find(soundId);
            if (it != state().sounds.end())
                file = it->second;
        }
        state().played.push_back({ soundId, file, alert });
    }

}

uint32_t Sound::createSystemSound(const std::filesystem::path& file)
{
    auto path = file.is_relative() ? ui::Image::resourceDirectory() / file : file;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        foundation::Log::warning("Sound: no sound file " + file.string());
        return 0;
    }
    // Ids start at 1, so 0 stays free to mean no sound, and 4095 is stepped over so that no sound
    // ever shares the vibration's id. nextId only grows, so disposed ids are not handed out again
    // until reset.
    auto id = state().nextId++;
    if (id == VibrateSystemSoundID)
        id = state().nextId++;
    // The path is stored as the caller gave it, not as resolved against the resources.
    state().sounds[id] = file.string();
    return id;
}

void Sound::disposeSystemSound(uint32_t soundId) { state().sounds.erase(soundId); }

void Sound::playSystemSound(uint32_t soundId) { play(soundId, false); }

void Sound::playAlertSound(uint32_t soundId) { play(soundId, true); }

const std::vector<Sound::Played>& Sound::played() { return state().played; }

size_t Sound::vibrationCount()
{
    return static_cast<size_t>(std::count_if(state().played.begin(), state().played.end(),
        [](const Played& played) { return played.soundId == VibrateSystemSoundID; }));
}

void Sound::reset() { state() = State(); }

}
