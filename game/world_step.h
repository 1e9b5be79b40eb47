// world_step.h -- one step of the world: the craft's motion, the chain, the viruses, the shots
//
// The rules of a single body take any copy and read currentLevel's walls and ends, so that a
// forecast of play runs exactly the game's rules.
#pragma once

struct Player;
struct Orb;
struct Virus;

// What a step tells the game flow.
struct WorldStepReport {
    bool healthRanOut = false;  // a hit in this step left the craft with no health
};

// One step of dt seconds for currentLevel's craft, orbs, viruses and shots. A step that takes
// the last health does not stop short: the rest of it runs as usual.
WorldStepReport updateWorld(float dt);

void moveCraft(Player& craft, float dt);              // motion, the speed limit and the walls
void keepCraftInLevel(Player& craft);                 // the level's two ends
void bounceFlyingOrb(Orb& orb, float cameraX);        // a thrown or dropped orb at the walls and the leash
void bounceActiveVirus(Virus& virus, float cameraX);  // an awake virus at the walls and the leash
void reboundOffBarrier(Orb& orb, const Virus& barrier);  // a thrown orb that struck a Barrier
