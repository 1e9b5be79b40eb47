// sound_clip.h -- what the platform plays: clips of 16-bit samples, one channel, at one rate
#pragma once

#include <cstdint>

constexpr int soundRate = 44100;       // frames per second of every clip and of the mix
constexpr int soundFullScale = 32767;  // the largest sample

struct SoundClip {
    const int16_t* samples = nullptr;
    int length = 0;  // frames; 0 for no clip
};
