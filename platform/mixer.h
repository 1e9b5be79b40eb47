// mixer.h -- the sound clips that play, summed into one channel in a fixed set of voices, over a
// looping voice of music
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
    // The music plays at this share of its clip's level, under the effects and through the same
    // limiter; a tune comes in and goes out over a fade this long, so that neither a change of
    // tune nor sound coming back starts in the middle of a wave with a click.
    static constexpr float musicShare = 0.5f;
    static constexpr int musicFadeFrames = soundRate / 4;

    // Starts a clip from its first frame at the next mix. With every voice busy it takes the
    // voice nearest its end: every clip dies away, so that one is the quietest now and the least
    // missed, while the new sound is the one the player is waiting for. Ignored while muted.
    void start(const SoundClip& clip);
    // The next frames of the sum; silence while muted.
    void mix(int16_t* out, int frames);
    // Plays a clip over and over, its last frame followed by its first, fading in from where it
    // is; another that played fades out meanwhile. Asking for the one that plays changes nothing;
    // nullptr fades the music out. The clip must live as long as it plays.
    void playMusic(const SoundClip* clip);
    // Muting also drops the effects that play: sound that comes back starts with the next clip.
    // The music asked for stays, held where it was, and fades in from there once unmuted.
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    int playing() const;  // busy voices, the music's aside
    const int16_t* music() const { return music_.samples; }  // the tune asked for; nullptr for none
    int64_t framesMixed() const { return framesMixed_; }  // by every mix since the mixer was made

private:
    struct Voice {
        const int16_t* samples = nullptr;  // nullptr: the voice is free
        int length = 0;
        int at = 0;  // the next frame to play
    };

    // A clip played round and round, at a level that fades between 0 and musicFadeFrames.
    struct Loop {
        const int16_t* samples = nullptr;  // nullptr: no music here
        int length = 0;
        int at = 0;
        int level = 0;
    };
    void addMusic(int32_t* sum, int count);

    Voice voices_[voiceCount] = {};
    Loop music_;    // the tune asked for, fading in until at full level
    Loop leaving_;  // the tune it replaced, fading out
    bool muted_ = false;
    int64_t framesMixed_ = 0;
};
