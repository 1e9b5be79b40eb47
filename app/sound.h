// sound.h -- the host's side of the sound: a pass's reported sounds as the clips the platform plays
#pragma once

#include "assets/sound_effects.h"
#include "game/sounds.h"

// The clips of the sounds reported, in the order first reported, each once: one sound reported
// twice in a pass is one sound to the ear. clips has room for soundKinds; returns how many.
int clipsOfPass(const SoundQueue& reported, SoundClip* clips);
