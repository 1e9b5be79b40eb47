// levels.h -- the level builders: generate both levels' walls, orbs and viruses into storage kept for the whole run
#pragma once

#include <cstdint>

// The storage each level's orbs and viruses are built into: a level never has more.
constexpr int firstLevelOrbRoom = 50;
constexpr int firstLevelVirusRoom = 28;
constexpr int secondLevelOrbRoom = 54;
constexpr int secondLevelVirusRoom = 37;

// Rebuilds both levels into levels[0] and levels[1], each over its own fixed storage, with the
// given wall texture. Viruses draw from the game's random generator in the order they are
// built, so a rebuild gives the same positions but new draws. Leaves currentLevel alone.
void buildLevels(uint32_t wallTexture);
