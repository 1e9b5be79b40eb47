// mixer.h -- the sound clips that play, summed into one channel in a fixed set of voices
//
// Pure arithmetic with no SDL: the audio thread calls mix for every buffer it hands the device,
// the game's thread starts clips between those calls, under the device's lock.
#pragma once

#include <cstdint>

#include "platform/sound_clip.h"

class Mixer {
public:
    static constexpr int voiceCount = 16;  // far more than play ever sounds at once
    static constexpr int chunkFrames = 256;  // frames summed at a time, whatever the buffer's size
    // Below this share of full scale the sum passes unchanged; above it, it bends smoothly toward
    // full scale and never past it, so a pile of loud clips neither wraps nor clips hard.
    static constexpr float limiterKnee = 0.6f;

    // Starts a clip from its first frame at the next mix. With every voice busy it takes the
    // voice nearest its end: every clip dies away, so that one is the quietest now and the least
    // missed, while the new sound is the one the player is waiting for. Ignored while muted.
    void start(const SoundClip& clip);
    // The next frames of the sum; silence while muted.
    void mix(int16_t* out, int frames);
    // Muting also drops what plays: sound that comes back starts with the next clip.
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    int playing() const;  // busy voices
    int64_t framesMixed() const { return framesMixed_; }  // by every mix since the mixer was made

private:
    struct Voice {
        const int16_t* samples = nullptr;  // nullptr: the voice is free
        int length = 0;
        int at = 0;  // the next frame to play
    };

    Voice voices_[voiceCount] = {};
    bool muted_ = false;
    int64_t framesMixed_ = 0;
};
