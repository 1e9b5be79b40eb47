// player.h -- the craft, the player's keys and one step of the world
#pragma once

#include <cstdint>

#include "game/orb.h"
#include "game/virus.h"

struct Player {
    float x = 60.0f;         // world position of the craft's centre
    float y = 40.0f;
    float vx = 0.0f;         // units per second, kept within the speed limit
    float vy = 0.0f;
    float ax = 0.0f;         // steering, set from the keys every frame
    float ay = -160.0f;      // gravity; play never changes it
    float health = 1.0f;     // 1 is full; at 0 or below the game is over
    int32_t headOrb = -1;    // index of the chain's head as the last orb pass found it; -1 none
    bool throwLatch = false; // Space was down at the last key pass: a throw needs a fresh press
    float tilt = 0.0f;       // degrees per second at which the scene turns spin
    float spin = 0.0f;       // degrees at which the craft's and orbs' bodies are drawn
};

extern Player player;    // the craft; lives for the whole run
extern float animTimer;  // seconds left until the overlay frames step on
extern int32_t animFrame;

void handlePlayingKeys();  // steering, stroke, brake and throw from keyDown; then updateWorld
void updateWorld();        // one step of currentLevel's craft, orbs, viruses and shots
void advanceAnimation();   // every pass, in every state: the overlay frames and the virus timers

// The rules of one frame for a single body, on any copy, so that a forecast (the autopilot's)
// runs exactly the game's rules. They read currentLevel's walls and ends.
void steerCraft(Player& craft, bool left, bool right, bool stroke, bool brakes);  // ax, and a stroke to vy
void moveCraft(Player& craft, float dt);           // motion, the speed limit and the walls
void keepCraftInLevel(Player& craft);              // the level's two ends
void bounceFlyingOrb(Orb& orb, float cameraX);     // a thrown or dropped orb at the walls and the leash
void bounceActiveVirus(Virus& virus, float cameraX);  // an awake virus at the walls and the leash

// Which of the three overlay frames the orb or virus with index i shows (0 for the craft).
int overlayFrame(int i);
