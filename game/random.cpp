// random.cpp -- the linear congruential generator behind every random draw of the game

#include "game/random.h"

constexpr uint32_t randomStart = 1;
constexpr uint32_t randomMultiplier = 214013;
constexpr uint32_t randomIncrement = 2531011;
constexpr int randomShift = 16;
constexpr uint32_t randomMask = 0x7FFF;
constexpr int pickShift = 8;  // callers use the draw's top seven bits

static uint32_t randomState = randomStart;

int gameRandom() {
    randomState = randomState * randomMultiplier + randomIncrement;  // wraps mod 2^32
    return static_cast<int>((randomState >> randomShift) & randomMask);
}

int gameRandomBelow(int n) {
    return (gameRandom() >> pickShift) % n;
}

uint32_t gameRandomState() {
    return randomState;
}

void setGameRandomState(uint32_t state) {
    randomState = state;
}
