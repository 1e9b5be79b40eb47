// sound_effects.h -- the game's sound effects, made by code once at start-up into fixed storage
//
// Every Sound has one short clip of 16-bit samples, one channel, in one family of tone: soft sine
// and triangle voices that start quickly, die away exponentially and glide in pitch, with a little
// noise in the hits. The clips are levelled for the mixer: a virus's shot is quiet, so that a
// Spinner's volley does not cover the rest. The noise has a generator of its own, so making the
// effects leaves the game's random draws as they were.
#pragma once

#include <cstdint>

#include "game/sounds.h"

constexpr int soundRate = 44100;       // frames per second of every clip and of the mix
constexpr int soundFullScale = 32767;  // the largest sample

struct SoundClip {
    const int16_t* samples = nullptr;
    int length = 0;  // frames; 0 for no clip
};

// Makes every clip into its slot; later calls do nothing. Needs no SDL and no OpenGL.
void makeSoundEffects();
// The clip of a sound; empty until makeSoundEffects has run.
SoundClip soundEffect(Sound sound);

// How long a sound's clip is, in frames: fixed by its notes, known before it is made.
int soundEffectLength(Sound sound);
// Makes one clip afresh into out, which has room for soundEffectLength(sound) frames: what
// makeSoundEffects stores, for tests that compare runs.
void synthesiseSoundEffect(Sound sound, int16_t* out);
