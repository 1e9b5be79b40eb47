// sounds.h -- what the game reports for the ear: a fixed queue of sound codes, filled by the rules
// and the screens where they decide something happened, drained by the sound side once per pass
#pragma once

#include <cstdint>

#include "assets/sound_effects.h"  // the sounds themselves, one vocabulary for the rules and the ear

// Sounds reported since the last drain, oldest first, in fixed room: a busy pass that reports
// more keeps the first ones, which is all an ear can tell apart anyway.
class SoundQueue {
public:
    static constexpr int room = 64;

    void report(Sound sound) {
        if (count_ < room) sounds_[count_++] = sound;
    }
    int count() const { return count_; }
    Sound at(int i) const { return sounds_[i]; }
    void clear() { count_ = 0; }

private:
    Sound sounds_[room] = {};
    int count_ = 0;
};

extern SoundQueue reportedSounds;  // lives for the whole run
