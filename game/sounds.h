// sounds.h -- what the game reports for the ear: a fixed queue of sound codes, filled by the rules
// and the screens where they decide something happened, drained by the sound side once per pass
#pragma once

#include <cstdint>

enum class Sound : uint8_t {
    OrbPickedUp,
    OrbThrown,
    OrbStruck,       // a thrown orb hit a virus
    VirusDestroyed,  // its dying starts
    CraftTouched,    // the craft ran into a virus
    CraftShot,       // a shot hit the craft
    StalkerFired,
    SpinnerFired,
    HopperFired,
    ChainDropped,    // a Hopper's shot knocked the chain off
    LevelCompleted,
    GameOver,
    GameCompleted,
    ScreenKey,       // a key on a screen took effect
    Count,           // not a sound: how many there are, so that a sound added above has room
};
constexpr int soundKinds = int(Sound::Count);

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
