// sound_effects.h -- the game's sound effects, made by code once at start-up into fixed storage
//
// Every Sound has one short clip of 16-bit samples, one channel, in one family of tone: soft sine
// and triangle voices that start quickly, die away exponentially and glide in pitch, with a little
// noise in the hits. What the player does well is bright and rises or rings; what hurts the craft
// is low, overdriven and falls, so that the ear never takes one for the other.
//
// The clips are levelled for the mixer: a virus's shot is quiet, so that a Spinner's volley does
// not cover the rest. The noise has a generator of its own, so making the effects leaves the
// game's random draws as they were.
#pragma once

#include <cstdint>

#include "platform/sound_clip.h"

// What the game can sound: the rules and screens report these, and each has its effect here.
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
    LowHealth,       // reported every second or so while the craft's health is low
    NoOrb,           // Space found no orb to throw
    Count,           // not a sound: how many there are, so that a sound added above has room;
                     // new sounds go last, so that the codes of the others stay
};
constexpr int soundKinds = int(Sound::Count);

// Makes every clip into its slot; later calls do nothing. Needs no SDL and no OpenGL.
void makeSoundEffects();
// The clip of a sound; empty until makeSoundEffects has run.
SoundClip soundEffect(Sound sound);

// How long a sound's clip is, in frames: fixed by its notes, known before it is made.
int soundEffectLength(Sound sound);
// Makes one clip afresh into out, which has room for soundEffectLength(sound) frames: what
// makeSoundEffects stores, for tests that compare runs.
void synthesiseSoundEffect(Sound sound, int16_t* out);
