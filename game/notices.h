// notices.h -- what play tells the additions beside the rules (the hints, the Game Over tip)
//
// The rules write these and never read them, so that nothing here can change a step.
#pragma once

#include <cstdint>

// What took the craft's health last in this game.
enum class Hurt : uint8_t {
    Nothing,
    Barrier,  // ran into a Barrier
    Virus,    // ran into any other virus
    Shot,     // a virus's shot hit it
};

// Set at every hit. A game ends only through a hit, so at Game Over it says what ended it.
extern Hurt lastHurt;
