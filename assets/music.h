// music.h -- the menu's and play's tunes, made by code once into fixed storage, played in a loop
//
// Each tune is eight bars of a bass line, a pad, an arpeggio with its echo and soft percussion, in
// the family of the effects (sine and triangle voices, a little noise). Whatever rings past the
// last bar is folded onto the first, so the loop's end runs into its start without a seam. The
// tunes are levelled below the effects, and the mixer plays them at a share of their own on top
// of that. The noise has its own generator, so making the music leaves the game's draws alone.
#pragma once

#include <cstdint>

#include "platform/sound_clip.h"

enum class Tune : uint8_t {
    Menu,   // calm and mysterious: the screens around play
    Play,   // driving: the tunnel
    Count,  // not a tune: how many there are
};
constexpr int tuneKinds = int(Tune::Count);

// Makes the next piece of the tunes into their slots, a few milliseconds' work; true once both
// are made (later calls do nothing). Both take some milliseconds in all (about 20, 38 s of sound,
// in a Release build), so the game makes a piece a frame after its first frame is shown.
bool makeMusicPiece();
// All the pieces that are left at once, for tests and tools.
void makeMusic();
// A tune's clip, to be played over and over; empty until makeMusic has run.
SoundClip musicClip(Tune tune);

// How long one time round a tune is, in frames: fixed by its tempo and bars.
int tuneLength(Tune tune);
// Makes a tune afresh into out, which has room for rounds * tuneLength(tune) frames, as one loop:
// one round is what makeMusic stores; two (the most) hold its seam between them, for a test.
void synthesiseTune(Tune tune, int16_t* out, int rounds = 1);
