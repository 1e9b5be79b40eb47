// autopilot_forecast.h -- the game's own rules run on copies, to look ahead without touching the game
//
// Everything here works on copies: the craft, the camera, viruses, orbs and shots are read from
// the game once per frame and then moved on by the game's functions (game/player.h,
// game/world_step.h, game/virus.h, game/orb.h, game/projectile.h, world/level.h). A virus copy
// moves, jumps and keeps its firing clock, but fires nothing and draws no random number, so a
// forecast never spawns a shot, damages a virus or writes anything the game owns.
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
float stepNow();  // the seconds the game's next frame is expected to take: its last one

// One frame of the craft with these keys: key handling, motion, walls and the level's ends.
void stepCraft(Craft& craft, const Keys& keys, float dt);
// The camera's move at the start of a frame, from where the craft stands then.
Camera followCraft(Camera camera, const Craft& craft);
// How high a stroke lifts the craft from a standstill in open air.
float strokeRise();
// The head orb flung as Space flings it in a frame with these keys down.
void throwOrb(Orb& orb, const Craft& craft, const Keys& keys);

// One frame of an awake virus as the world step moves it, (px, py) being the craft: its motion,
// a Hopper's jump, its firing clock, the walls and the leash. True when it fires; `shooter` is
// then the virus as it fires, whose nextShot gives the shot toward wherever the craft is.
bool stepActiveVirus(Virus& virus, float px, float py, float cameraX, float dt, Virus& shooter);

// One frame of a thrown or dropped orb: its flight, the walls and the leash around the camera.
void stepFlyingOrb(Orb& orb, float cameraX, float dt);

// A flying shot, one frame on; false once it has vanished.
bool stepShot(Projectile& shot, float dt);
