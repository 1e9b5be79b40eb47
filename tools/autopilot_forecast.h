// autopilot_forecast.h -- the game's motion rules run on copies, to look ahead without touching the game
//
// Everything here works on copies: the craft, the camera, viruses and shots are read from the
// game once per frame and then moved on. The craft, the walls and the leash use the game's own
// rules (game/player.h); the virus steps are the game's without firing, timers or random draws,
// so a forecast never fires a shot, damages a virus or writes anything the game owns.
#pragma once

#include "game/orb.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "world/level.h"

// The keys a player holds during one frame.
struct Keys {
    bool left = false;   // A
    bool right = false;  // D
    bool up = false;     // W
    bool brake = false;  // S
    bool fire = false;   // Space
};

struct Craft {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
};

Craft craftNow();
Camera cameraNow();

// The steering the keys give the craft this frame (A, D and the brake together).
float steeringFor(const Craft& craft, const Keys& keys);
// The vertical speed after the keys: a stroke when W is down and the craft is not rising.
float strokeFor(const Craft& craft, const Keys& keys);
// One frame of the craft with these keys: key handling, motion, walls and the level's ends.
void stepCraft(Craft& craft, const Keys& keys, float dt);
// The camera's move at the start of a frame, from where the craft stands then.
void followCraft(Camera& camera, const Craft& craft);

// One frame of a virus that is awake, as the world step moves it, but without firing and
// without running its timer; the Stalker and the Hopper react to the craft at (px, py).
void stepVirus(Virus& virus, float px, float py, float cameraX, float dt);

// One frame of a flying orb copy: its flight, the walls and the leash around the camera.
void stepFlyingOrb(Orb& orb, float cameraX);

// A flying shot copy, one frame on; false once it would have vanished.
bool stepShot(Projectile& shot, float dt);

bool isKillable(const Virus& virus);
