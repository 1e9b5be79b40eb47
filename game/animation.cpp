// animation.cpp -- the overlay frames' clock and the viruses' timers
#include "game/animation.h"

#include "assets/sprites.h"
#include "game/virus.h"
#include "world/level.h"

constexpr float animationStep = 0.6f;  // seconds per overlay frame

float animTimer = animationStep;
int32_t animFrame = 0;

void advanceAnimation(float dt) {
    animTimer -= dt;
    if (animTimer < 0.0f) {  // at most one step per pass, even after a long frame
        animTimer += animationStep;
        animFrame += 1;
    }
    for (int i = 0; i < currentLevel.virusCount; i++) {
        Virus& virus = currentLevel.virusAt(i);
        if (!virus.isDormant()) virus.tickTimer(dt);
    }
}

int overlayFrame(int i) { return (i + animFrame) % spriteFrames; }
