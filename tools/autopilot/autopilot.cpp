// autopilot.cpp -- plays both levels through the real loop, pressing only a player's keys, deciding from what it reads
//
// Runs the game headless with a fixed frame step, starts from the menu with "P", and each frame
// reads the craft, the camera, the orbs, the viruses and the shots, looks ahead by running the
// game's own rules on copies (tools/autopilot/autopilot_forecast.h) and presses or releases A, D, W, S and
// Space.
// It never writes the game's state. Exits 0 only when the game reaches GameCompleted.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/loop.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/headless/platform_headless.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "tools/autopilot/autopilot_forecast.h"
#include "tools/autopilot/autopilot_route.h"
#include "world/level.h"

namespace {

constexpr float frameStep = 1.0f / 60.0f;
constexpr int frameCap = 45000;          // both levels together (a win takes about 28000); past this the run has failed
constexpr int screenFrameCap = 120;      // frames a screen key may take to act

// Looking ahead.
constexpr int forecastFrames = 100;      // how far viruses, shots and flying orbs are followed
constexpr int planFrames = 48;           // one movement plan: fixed keys for a while, then seeking
constexpr int shortHold = 6;             // frames the fixed keys of a plan are held, ...
constexpr int longHold = 18;             // ... or these ...
constexpr int longestHold = 36;          // ... or these, long enough to dodge a shot
constexpr int throwFrames = 100;         // a throw must hit within this many frames
constexpr float hitMargin = 0.3f;        // share of a virus's radius the orb's line must keep inside
constexpr float nearReach = 1000.0f;     // viruses this far from the camera are left out of plans
constexpr int chanceEvery = 8;           // plans are checked for a throw this often ...
constexpr float chanceBonus = 300.0f;    // ... and one that offers a throw soon is worth this

// What a movement plan costs.
constexpr float shotPenalty = 1000.0f;
constexpr float shotMargin = 8.0f;
constexpr float contactPenalty = 150.0f;
constexpr float contactMargin = 8.0f;
constexpr float barrierPenalty = 250.0f;
constexpr float barrierMargin = 12.0f;
constexpr float barrierDepthCost = 6.0f;  // per unit inside the margin, per frame
constexpr float goalWeight = 1.0f;
constexpr float cruiseSpeed = 170.0f;     // faster than this costs ...
constexpr float overSpeedCost = 1.5f;     // ... this much per unit per second
constexpr float glideSeconds = 0.3f;      // the plan's end is judged where the craft is this much later

// Seeking the goal down the route field.
constexpr float slopeStep = 10.0f;        // the field's slope is taken over this distance
constexpr float approachGain = 2.0f;      // wanted speed per unit of distance left
constexpr float speedSlack = 20.0f;       // the craft coasts while this close to the wanted speed
constexpr float holdLookahead = 40.0f;    // the height to hold is taken this far along the route
constexpr float hoverShare = 0.5f;        // the craft strokes this share of a stroke's rise below its height

// Choosing where to go.
// Horizontal distance kept from the virus aimed at: near a Drifter, which does not fire, at the
// edge of a Stalker's band, where it stands still, and well away from a Spinner's spray.
constexpr float drifterFightDistance = 170.0f;
constexpr float stalkerFightMargin = 20.0f;
constexpr float spinnerFightDistance = 220.0f;
constexpr float hopperFightDistance = 200.0f;
constexpr int fightLead = 20;             // frames ahead at which the aim point is taken
constexpr int spotRefreshFrames = 10;     // the firing spot is looked for again this often
constexpr float spotSpreads[] = {0.6f, 0.8f, 1.0f, 1.2f};  // shares of the fight distance tried ...
constexpr float spotRises[] = {-80.0f, -40.0f, 0.0f, 40.0f, 80.0f, 120.0f, 160.0f};  // ... at these heights
constexpr float behindOrbCost = 0.5f;     // per unit a loose orb lies behind the craft, on top of its distance
constexpr float orbReach = 900.0f;        // loose orbs farther than this from the camera are left
constexpr float orbDetourAhead = 500.0f;  // a loose orb this far ahead is worth a detour ...
constexpr float orbDetourBehind = 120.0f; // ... and this far behind
constexpr int fullChain = 6;              // with this many carried, orbs are no longer sought
constexpr float pickupReach = 20.0f;      // an orb is reachable if the craft can get this near it
constexpr int stuckFrames = 600;          // an orb sought this long without getting nearer ...
constexpr int giveUpFrames = 1800;        // ... is left alone for this long
constexpr float progressStep = 10.0f;     // getting nearer means by at least this much
constexpr float leashReach = 560.0f;      // active viruses this far from the camera are fought
constexpr float routeRebuildMove = 30.0f; // the field is rebuilt when the goal moves this much ...
constexpr int routeRebuildFrames = 20;    // ... or this many frames have passed
constexpr float farRight = 1e6f;
constexpr float worst = 1e9f;             // a cost or a distance anything found beats
constexpr int longAgo = -1000;            // a frame number that asks for an update at once
constexpr float wallInset = 6.0f;

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

Keys keysFor(int horizontal, bool up) {
    Keys keys;
    keys.left = horizontal < 0;
    keys.right = horizontal > 0;
    keys.up = up;
    return keys;
}

// A shot a virus is due to fire within the forecast. An aimed one leaves toward wherever the
// craft is in that frame, so each plan asks the shooter for it.
struct FutureShot {
    int frame = 0;
    Virus shooter;  // as it fires
};

class Pilot {
public:
    Pilot(HeadlessPlatform& headless, bool trace) : headless_(headless), trace_(trace) {}

    bool playToCompletion();

private:
    bool frame(const Keys& keys);
    bool screenKey(int key, GameState until);
    bool playLevel(GameState until, int& frames);
    void setKey(int key, bool down);

    void forecast();
    void chooseGoal();
    bool reachable(float x, float y) const;
    void findFiringSpot(int target, const Craft& craft);
    Keys seekKeys(const Craft& craft) const;
    float rollout(const Keys& first, int firstFrames, std::vector<Craft>* path) const;
    Keys chooseMovement();
    bool findThrow(Keys& keys) const;
    float throwHitFrame(const Craft& craft, Orb orb, const Keys& keys, int startFrame) const;
    bool throwChance(const Craft& craft, const Orb& head, int startFrame) const;
    void countHits();

    void traceFrame(const Keys& keys) const;

    HeadlessPlatform& headless_;
    bool trace_ = false;
    bool held_[keyTableSize] = {};
    int totalFrames_ = 0;
    int thrown_ = 0;
    int hits_ = 0;
    bool fireLastFrame_ = false;
    float lastHealth_ = 1.0f;
    std::vector<OrbState> lastOrbStates_;

    // The world ahead, frame by frame: viruses [t * virusCount + i], shots [t * slots + i].
    std::vector<Virus> viruses_;
    std::vector<Projectile> shots_;
    std::vector<unsigned char> shotAlive_;
    std::vector<FutureShot> futureShots_;  // shots the viruses are due to fire
    std::vector<int> nearViruses_;         // the viruses near enough to meet the craft or an orb
    std::vector<Camera> cameras_;
    std::vector<Craft> plannedPath_;
    int virusCount_ = 0;
    float dt_ = frameStep;  // the step the forecast takes: the game's last

    RouteField route_;
    float goalX_ = 0.0f;
    float goalY_ = 0.0f;
    int target_ = -1;  // the virus fought, or -1
    int spotTarget_ = -1;  // the virus the firing spot was found for
    int spotFoundAt_ = 0;
    float spotX_ = 0.0f;
    float spotY_ = 0.0f;
    int soughtOrb_ = -1;
    int soughtSince_ = 0;
    float soughtBest_ = 0.0f;
    std::vector<int> givenUpUntil_;  // per orb: the frame until which it is not sought
    int routeBuiltAt_ = longAgo;
    float strokeRise_ = strokeRise();
    float routeGoalX_ = 0.0f;
    float routeGoalY_ = 0.0f;
    float routeCameraX_ = 0.0f;
};

// ---- driving the loop ----

void Pilot::setKey(int key, bool down) {
    if (held_[key] == down) return;
    held_[key] = down;
    if (down) headless_.press(key);
    else headless_.release(key);
}

// One drawn frame with these keys: the key events take a pass each, then the frame's own pass.
bool Pilot::frame(const Keys& keys) {
    setKey(keyA, keys.left);
    setKey(keyD, keys.right);
    setKey(keyW, keys.up);
    setKey(keyS, keys.brake);
    setKey(keySpace, keys.fire);
    while (headless_.hasQueuedEvents())
        if (!runPass()) return false;
    if (!runPass()) return false;
    totalFrames_++;
    return true;
}

bool Pilot::screenKey(int key, GameState until) {
    setKey(key, true);
    for (int i = 0; i < screenFrameCap && gameState != until; i++)
        if (!frame({})) return false;
    setKey(key, false);
    return gameState == until && frame({});
}

bool Pilot::playToCompletion() {
    int first = 0;
    int second = 0;
    bool done = screenKey(keyP, GameState::Playing) && playLevel(GameState::LevelCompleted, first) &&
                screenKey(keyC, GameState::Playing) && playLevel(GameState::GameCompleted, second);
    const char* stateNames[] = {"Menu", "Help", "Controls", "Playing", "GameOver", "LevelCompleted", "GameCompleted"};
    if (done) {
        std::printf("autopilot: level 1 won in %d frames, level 2 won in %d frames, health left %.2f, "
                    "orbs thrown %d, hits %d\n",
                    first, second, double(player.health), thrown_, hits_);
        return true;
    }
    std::printf("autopilot: FAILED in %s on level %d after %d frames: %d of %d viruses left, health %.2f, "
                "orbs thrown %d, hits %d\n",
                stateNames[int(gameState)], levelIndex + 1, totalFrames_, currentLevel.virusesLeft,
                currentLevel.killableCount, double(player.health), thrown_, hits_);
    return false;
}

bool Pilot::playLevel(GameState until, int& frames) {
    int start = totalFrames_;
    lastOrbStates_.assign(size_t(currentLevel.orbCount), OrbState::Loose);
    for (int i = 0; i < currentLevel.orbCount; i++) lastOrbStates_[size_t(i)] = currentLevel.orbAt(i).state;
    plannedPath_.clear();
    routeBuiltAt_ = longAgo;
    givenUpUntil_.assign(size_t(currentLevel.orbCount), 0);
    soughtOrb_ = -1;
    while (gameState == GameState::Playing) {
        if (totalFrames_ >= frameCap) return false;
        forecast();
        chooseGoal();
        Keys keys = chooseMovement();
        keys.fire = false;
        if (!fireLastFrame_ && findThrow(keys)) {
            keys.fire = true;
            thrown_++;
        }
        fireLastFrame_ = keys.fire;
        if (trace_) traceFrame(keys);
        if (!frame(keys)) return false;
        countHits();
    }
    frames = totalFrames_ - start;
    for (int key : {keyA, keyD, keyW, keyS, keySpace}) setKey(key, false);
    fireLastFrame_ = false;
    return gameState == until;
}

// Once a second, or at every throw: where the craft is, where it is going and how it stands.
void Pilot::traceFrame(const Keys& keys) const {
    constexpr int traceEvery = 60;
    if (totalFrames_ % traceEvery != 0 && !keys.fire) return;
    int carried = 0;
    for (int i = 0; i < currentLevel.orbCount; i++) carried += currentLevel.orbAt(i).isCarried();
    std::fprintf(stderr,
                 "%6d craft %7.1f %6.1f v %6.1f %6.1f cam %7.1f goal %9.1f %6.1f carried %d left %d health %.2f "
                 "keys %c%c%c%c%c\n",
                 totalFrames_, double(player.x), double(player.y), double(player.vx), double(player.vy),
                 double(currentLevel.cameraX), double(goalX_), double(goalY_), carried, currentLevel.virusesLeft,
                 double(player.health), keys.left ? 'A' : '-', keys.right ? 'D' : '-', keys.up ? 'W' : '-',
                 keys.brake ? 'S' : '-', keys.fire ? '*' : '-');
    if (soughtOrb_ >= 0) {
        const Orb& orb = currentLevel.orbAt(soughtOrb_);
        std::fprintf(stderr, "   orb %d state %d at %.1f %.1f v %.1f %.1f bounces %d\n", soughtOrb_, int(orb.state), double(orb.x),
                     double(orb.y), double(orb.vx), double(orb.vy), orb.bounces);
    }
    if (target_ >= 0) {
        const Virus& aim = currentLevel.virusAt(target_);
        std::fprintf(stderr, "   target %d kind %d at %.1f %.1f v %.1f %.1f hp %d\n", target_, int(aim.kind), double(aim.x),
                     double(aim.y), double(aim.vx), double(aim.vy), aim.hitPoints);
    }
}

// A thrown orb that is spent struck a killable virus.
void Pilot::countHits() {
    constexpr float justBurst = 0.02f;   // a shot this young in its burst hit in the frame just run
    constexpr float touchSlack = 2.0f;   // a virus this near past its radius touched the craft
    if (trace_ && player.health < lastHealth_) {
        std::fprintf(stderr, "%6d damage %.2f:", totalFrames_, double(lastHealth_ - player.health));
        for (int i = 0; i < projectileSlots; i++) {
            const Projectile& shot = projectileAt(i);
            if (shot.isBursting() && shot.age < justBurst) std::fprintf(stderr, " shot kind %d", int(shot.kind));
        }
        for (int i = 0; i < currentLevel.virusCount; i++) {
            const Virus& virus = currentLevel.virusAt(i);
            if (virus.isActive() && distance(virus.x, virus.y, player.x, player.y) < virus.hitRadius() + touchSlack)
                std::fprintf(stderr, " contact kind %d", int(virus.kind));
        }
        std::fprintf(stderr, "\n");
    }
    lastHealth_ = player.health;
    for (int i = 0; i < currentLevel.orbCount; i++) {
        OrbState now = currentLevel.orbAt(i).state;
        if (now == OrbState::Spent && lastOrbStates_[size_t(i)] == OrbState::Thrown) hits_++;
        lastOrbStates_[size_t(i)] = now;
    }
}

// ---- looking ahead ----


// Viruses, shots and the orbs already in flight, moved on frame by frame; a flying orb that is
// going to strike a virus takes its hit point here too, so nothing is aimed at twice.
void Pilot::forecast() {
    dt_ = stepNow();
    virusCount_ = currentLevel.virusCount;
    viruses_.resize(size_t(forecastFrames * virusCount_));
    shots_.resize(size_t(forecastFrames * projectileSlots));
    shotAlive_.assign(size_t(forecastFrames * projectileSlots), 0);
    cameras_.resize(size_t(forecastFrames));
    futureShots_.clear();

    std::vector<Virus> now(static_cast<size_t>(virusCount_));
    nearViruses_.clear();
    for (int i = 0; i < virusCount_; i++) {
        now[size_t(i)] = currentLevel.virusAt(i);
        if (!now[size_t(i)].isDead() && std::fabs(now[size_t(i)].x - currentLevel.cameraX) < nearReach)
            nearViruses_.push_back(i);
    }
    std::vector<Orb> flying;
    for (int i = 0; i < currentLevel.orbCount; i++)
        if (currentLevel.orbAt(i).isThrown()) flying.push_back(currentLevel.orbAt(i));
    Projectile shots[projectileSlots];
    bool alive[projectileSlots];
    for (int i = 0; i < projectileSlots; i++) {
        shots[i] = projectileAt(i);
        alive[i] = shots[i].isFlying();
    }

    // Dormant viruses sleep on here, although wakesAt would tell when the game wakes them: the plans
    // are tuned to the viruses already met, and with the others woken the second level was lost.
    Craft craft = craftNow();
    Camera camera = cameraNow();
    for (int t = 0; t < forecastFrames; t++) {
        // As in a frame of the game: the camera follows the craft where it stands, then the world
        // steps with that camera, the orbs before the viruses, and the viruses' clocks tick last.
        camera = followCraft(camera, craft);
        cameras_[size_t(t)] = camera;
        // The craft as last planned; past the plan it stands where the plan ended.
        if (t + 1 < int(plannedPath_.size())) craft = plannedPath_[size_t(t + 1)];
        for (Orb& orb : flying) stepFlyingOrb(orb, camera.x, dt_);
        for (int i = 0; i < virusCount_; i++) {
            Virus& virus = now[size_t(i)];
            if (virus.isActive()) {
                FutureShot next;
                next.frame = t;
                if (stepActiveVirus(virus, craft.x, craft.y, camera.x, dt_, next.shooter)) futureShots_.push_back(next);
                for (Orb& orb : flying) {
                    if (!orb.isThrown() || !virus.contains(orb.x, orb.y)) continue;
                    virus.damage(1);
                    if (virus.isKillable()) orb.spend();
                    else reboundOffBarrier(orb, virus);
                }
            } else if (virus.isDying()) {
                virus.move(craft.x, craft.y, dt_);
            }
        }
        for (int i = 0; i < projectileSlots; i++) {
            if (alive[i]) alive[i] = stepShot(shots[i], dt_);
            shots_[size_t(t * projectileSlots + i)] = shots[i];
            shotAlive_[size_t(t * projectileSlots + i)] = alive[i];
        }
        for (int i = 0; i < virusCount_; i++) {
            Virus& virus = now[size_t(i)];
            if (!virus.isDormant()) virus.tickTimer(dt_);
            viruses_[size_t(t * virusCount_ + i)] = virus;
        }
    }
}

// ---- where to go ----

static float fightDistanceFrom(const Virus& virus) {
    switch (virus.kind) {
    case VirusKind::Stalker: return virus.keepDistance + stalkerFightMargin;
    case VirusKind::Spinner: return spinnerFightDistance;
    case VirusKind::Hopper: return hopperFightDistance;
    default: return drifterFightDistance;
    }
}

void Pilot::chooseGoal() {
    Craft craft = craftNow();
    Camera camera = cameraNow();
    int carried = 0;
    for (int i = 0; i < currentLevel.orbCount; i++) carried += currentLevel.orbAt(i).isCarried();

    // The nearest loose orb, favouring those ahead.
    int nearestOrb = -1;
    float nearestOrbCost = worst;
    for (int i = 0; i < currentLevel.orbCount; i++) {
        const Orb& orb = currentLevel.orbAt(i);
        if (!orb.isLoose() || (carried > 0 && std::fabs(orb.x - camera.x) > orbReach)) continue;
        if (!reachable(orb.x, orb.y) || givenUpUntil_[size_t(i)] > totalFrames_) continue;
        float cost =
            distance(orb.x, orb.y, craft.x, craft.y) + (orb.x < craft.x ? behindOrbCost * (craft.x - orb.x) : 0.0f);
        if (cost < nearestOrbCost) {
            nearestOrbCost = cost;
            nearestOrb = i;
        }
    }

    // The nearest killable virus awake near the camera, where it will be shortly.
    int target = -1;
    float targetDistance = worst;
    const Virus* soon = &viruses_[size_t(fightLead * virusCount_)];
    for (int i = 0; i < virusCount_; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        if (!virus.isActive() || !virus.isKillable() || !soon[i].isActive()) continue;
        if (std::fabs(virus.x - camera.x) > leashReach) continue;
        float d = distance(virus.x, virus.y, craft.x, craft.y);
        if (d < targetDistance) {
            targetDistance = d;
            target = i;
        }
    }

    // An orb sought for long without getting nearer is left for a while.
    if (nearestOrb != soughtOrb_) {
        soughtOrb_ = nearestOrb;
        soughtSince_ = totalFrames_;
        soughtBest_ = worst;
    } else if (nearestOrb >= 0) {
        float d = distance(currentLevel.orbAt(nearestOrb).x, currentLevel.orbAt(nearestOrb).y, craft.x, craft.y);
        if (d < soughtBest_ - progressStep) {
            soughtBest_ = d;
            soughtSince_ = totalFrames_;
        } else if (totalFrames_ - soughtSince_ > stuckFrames) {
            givenUpUntil_[size_t(nearestOrb)] = totalFrames_ + giveUpFrames;
            soughtOrb_ = -1;
        }
    }

    bool orbAhead = nearestOrb >= 0 && currentLevel.orbAt(nearestOrb).x < craft.x + orbDetourAhead &&
                    currentLevel.orbAt(nearestOrb).x > craft.x - orbDetourBehind;
    target_ = carried > 0 ? target : -1;
    if (carried == 0 && nearestOrb >= 0) {
        goalX_ = currentLevel.orbAt(nearestOrb).x;
        goalY_ = currentLevel.orbAt(nearestOrb).y;
    } else if (carried > 0 && target >= 0) {
        if (target != spotTarget_ || totalFrames_ - spotFoundAt_ >= spotRefreshFrames) {
            spotTarget_ = target;
            spotFoundAt_ = totalFrames_;
            const Virus& aim = soon[target];
            float side = craft.x < aim.x ? -1.0f : 1.0f;
            spotX_ = aim.x + side * fightDistanceFrom(aim);
            spotY_ = aim.y;
            findFiringSpot(target, craft);
        }
        goalX_ = spotX_;
        goalY_ = spotY_;
    } else if (carried < fullChain && orbAhead) {
        goalX_ = currentLevel.orbAt(nearestOrb).x;
        goalY_ = currentLevel.orbAt(nearestOrb).y;
    } else {
        goalX_ = farRight;
        goalY_ = 0.0f;
    }
    if (goalX_ < farRight) {
        float floor = currentLevel.floorAt(goalX_) + wallInset;
        float ceiling = currentLevel.ceilingAt(goalX_) - wallInset;
        goalY_ = std::fmax(floor, std::fmin(ceiling, goalY_));
    }

    bool moved = distance(goalX_, goalY_, routeGoalX_, routeGoalY_) > routeRebuildMove ||
                 std::fabs(camera.x - routeCameraX_) > routeRebuildMove;
    if (moved || totalFrames_ - routeBuiltAt_ >= routeRebuildFrames) {
        route_.build(camera.x, goalX_, goalY_);
        routeBuiltAt_ = totalFrames_;
        routeGoalX_ = goalX_;
        routeGoalY_ = goalY_;
        routeCameraX_ = camera.x;
    }
}

// A place near the target from which an orb thrown from a standstill, toward it, hits: the
// nearest to the craft of a few heights and distances. Leaves the spot as it was if none does.
void Pilot::findFiringSpot(int target, const Craft& craft) {
    const Virus& aim = viruses_[size_t(fightLead * virusCount_ + target)];
    float side = craft.x < aim.x ? -1.0f : 1.0f;
    float base = fightDistanceFrom(aim);
    float bestDistance = worst;
    for (float spread : spotSpreads)
        for (float rise : spotRises) {
            Craft spot;
            spot.x = aim.x + side * base * spread;
            spot.y = aim.y + rise;
            if (spot.y < currentLevel.floorAt(spot.x) || spot.y > currentLevel.ceilingAt(spot.x)) continue;
            if (!route_.isOpen(spot.x, spot.y)) continue;
            float d = distance(spot.x, spot.y, craft.x, craft.y);
            if (d >= bestDistance) continue;
            Orb head(spot.x + side, spot.y);  // the chain's head, trailing on the side away from the target
            head.follow(spot.x, spot.y);
            Keys toward = keysFor(side < 0.0f ? 1 : -1, false);
            for (int w = 0; w <= 1; w++) {
                toward.up = w != 0;
                if (throwHitFrame(spot, head, toward, fightLead) < 0.0f) continue;
                bestDistance = d;
                spotX_ = spot.x;
                spotY_ = spot.y;
                break;
            }
        }
}

// An orb is within the craft's reach when some point near it is clear of the Barriers.
bool Pilot::reachable(float x, float y) const {
    if (!route_.covers(x)) return true;  // beyond the grid: judged once the craft gets nearer
    for (float dx = -pickupReach; dx <= pickupReach; dx += RouteField::cell)
        for (float dy = -pickupReach; dy <= pickupReach; dy += RouteField::cell)
            if (route_.isOpen(x + dx, y + dy)) return true;
    return false;
}

// ---- how to move ----

// The keys that take the craft down the route field: steer toward the velocity the slope asks
// for, and stroke whenever the craft has sunk well below the height it should hold (W while it
// rises does nothing: the game strokes only a craft that is not rising).
Keys Pilot::seekKeys(const Craft& craft) const {
    float here = route_.distanceFrom(craft.x, craft.y);
    float gx = route_.distanceFrom(craft.x + slopeStep, craft.y) - route_.distanceFrom(craft.x - slopeStep, craft.y);
    float gy = route_.distanceFrom(craft.x, craft.y + slopeStep) - route_.distanceFrom(craft.x, craft.y - slopeStep);
    float length = std::hypot(gx, gy);
    float dx = length > 0.0f ? -gx / length : 0.0f;
    float dy = length > 0.0f ? -gy / length : 0.0f;
    float speed = std::fmin(cruiseSpeed, here * approachGain);
    float wantedVx = dx * speed;
    int horizontal = 0;
    if (craft.vx < wantedVx - speedSlack) horizontal = 1;
    else if (craft.vx > wantedVx + speedSlack) horizontal = -1;
    float holdY = craft.y + dy * std::fmin(here, holdLookahead);
    bool up = craft.y < holdY - hoverShare * strokeRise_;
    return keysFor(horizontal, up);
}

// The cost of holding `first` for `firstFrames`, then seeking: shots and viruses met on the way,
// and how far from the goal the craft is along the way and at the end.
float Pilot::rollout(const Keys& first, int firstFrames, std::vector<Craft>* path) const {
    Craft craft = craftNow();
    float cost = 0.0f;
    float pathCost = 0.0f;  // summed over the frames, so that getting there sooner counts
    bool shotTaken[projectileSlots] = {};
    std::vector<unsigned char> futureTaken(futureShots_.size(), 0);
    std::vector<Projectile> futureFlight(futureShots_.size());
    bool carrying = player.headOrb >= 0 && player.headOrb < currentLevel.orbCount &&
                    currentLevel.orbAt(player.headOrb).isCarried();
    Orb head = carrying ? currentLevel.orbAt(player.headOrb) : Orb();
    bool chanceFound = !carrying || target_ < 0;
    if (path) path->assign(1, craft);
    for (int t = 0; t < planFrames; t++) {
        stepCraft(craft, t < firstFrames ? first : seekKeys(craft), dt_);
        if (path) path->push_back(craft);
        if (carrying) head.follow(craft.x, craft.y);
        if (!chanceFound && t % chanceEvery == chanceEvery - 1 && throwChance(craft, head, t + 1)) {
            cost -= chanceBonus * (1.0f - float(t) / float(planFrames));
            chanceFound = true;
        }
        pathCost += goalWeight * route_.distanceFrom(craft.x, craft.y);
        if (std::fabs(craft.vx) > cruiseSpeed) pathCost += (std::fabs(craft.vx) - cruiseSpeed) * overSpeedCost;
        for (int i = 0; i < projectileSlots; i++) {
            if (shotTaken[i] || !shotAlive_[size_t(t * projectileSlots + i)]) continue;
            const Projectile& shot = shots_[size_t(t * projectileSlots + i)];
            if (distance(shot.x, shot.y, craft.x, craft.y) < shot.hitRadius() + shotMargin) {
                cost += shotPenalty;
                shotTaken[i] = true;
            }
        }
        for (size_t i = 0; i < futureShots_.size(); i++) {
            const FutureShot& next = futureShots_[i];
            if (next.frame > t || (i < futureTaken.size() && futureTaken[i])) continue;
            Projectile& shot = futureFlight[i];
            if (next.frame == t) shot = next.shooter.nextShot(craft.x, craft.y);
            if (!stepShot(shot, dt_)) continue;
            if (distance(shot.x, shot.y, craft.x, craft.y) < shot.hitRadius() + shotMargin) {
                cost += shotPenalty;
                futureTaken[i] = true;
            }
        }
        for (int i : nearViruses_) {
            const Virus& virus = viruses_[size_t(t * virusCount_ + i)];
            if (virus.isDead() || virus.isDying()) continue;
            float d = distance(virus.x, virus.y, craft.x, craft.y);
            if (virus.kind == VirusKind::Barrier) {
                float reach = virus.hitRadius() + barrierMargin;
                if (d < reach) cost += barrierPenalty + (reach - d) * barrierDepthCost;
            } else if (virus.isActive() && d < virus.hitRadius() + contactMargin) {
                cost += contactPenalty;
            }
        }
    }
    // Where the craft will be a moment after the plan, so that heading away or overshooting costs.
    cost += goalWeight * route_.distanceFrom(craft.x + craft.vx * glideSeconds, craft.y + craft.vy * glideSeconds);
    return cost + pathCost / float(planFrames);
}

// Seeking alone, or first some fixed keys for a short or a longer while, whichever costs least.
Keys Pilot::chooseMovement() {
    Keys bestKeys;
    int bestFrames = 0;
    float bestCost = rollout(bestKeys, 0, nullptr);
    for (int frames : {shortHold, longHold, longestHold})
        for (int h = -1; h <= 1; h++)
            for (int w = 0; w <= 1; w++) {
                Keys first = keysFor(h, w != 0);
                float cost = rollout(first, frames, nullptr);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestKeys = first;
                    bestFrames = frames;
                }
            }
    rollout(bestKeys, bestFrames, &plannedPath_);
    return bestFrames > 0 ? bestKeys : seekKeys(craftNow());
}

// ---- throwing ----

// The frame at which an orb thrown now with these keys strikes a killable virus, or a negative
// number when it would not.
float Pilot::throwHitFrame(const Craft& craft, Orb orb, const Keys& keys, int startFrame) const {
    throwOrb(orb, craft, keys);
    for (int t = startFrame; t < std::min(forecastFrames, startFrame + throwFrames); t++) {
        stepFlyingOrb(orb, cameras_[size_t(t)].x, dt_);
        if (!orb.isThrown()) return -1.0f;
        for (int i : nearViruses_) {
            const Virus& virus = viruses_[size_t(t * virusCount_ + i)];
            if (!virus.isActive() || !virus.contains(orb.x, orb.y)) continue;
            if (!virus.isKillable()) return -1.0f;  // a Barrier's rebound is not followed (see forecast)
            // The orb meets the virus near the edge of its radius; it counts as a sure hit when its
            // line of flight relative to the virus passes well inside.
            float px = orb.x - virus.x;
            float py = orb.y - virus.y;
            float rvx = orb.vx - virus.vx;
            float rvy = orb.vy - virus.vy;
            float speed = std::hypot(rvx, rvy);
            float closest = speed > 0.0f ? std::fabs(px * rvy - py * rvx) / speed : std::hypot(px, py);
            return closest < virus.hitRadius() * (1.0f - hitMargin) ? float(t - startFrame) : -1.0f;
        }
    }
    return -1.0f;
}

// Whether the craft, standing as given at a frame ahead, could throw its head orb at a virus
// then: steering toward the nearest target, with or without a stroke.
bool Pilot::throwChance(const Craft& craft, const Orb& head, int startFrame) const {
    if (target_ < 0) return false;
    const Virus& aim = viruses_[size_t(startFrame * virusCount_ + target_)];
    int horizontal = aim.x > craft.x ? 1 : -1;
    for (int w = 0; w <= 1; w++)
        if (throwHitFrame(craft, head, keysFor(horizontal, w != 0), startFrame) >= 0.0f) return true;
    return false;
}

// A throw worth making now: with the planned keys if they give one, else with whichever keys
// hit soonest. The keys are changed to the throwing ones.
bool Pilot::findThrow(Keys& keys) const {
    const int head = player.headOrb;
    if (head < 0 || head >= currentLevel.orbCount || !currentLevel.orbAt(head).isCarried()) return false;
    const Orb& orb = currentLevel.orbAt(head);
    if (throwHitFrame(craftNow(), orb, keys, 0) >= 0.0f) return true;
    float soonest = worst;
    Keys best;
    for (int h = -1; h <= 1; h++)
        for (int w = 0; w <= 1; w++) {
            Keys candidate = keysFor(h, w != 0);
            float at = throwHitFrame(craftNow(), orb, candidate, 0);
            if (at >= 0.0f && at < soonest) {
                soonest = at;
                best = candidate;
            }
        }
    if (soonest >= worst) return false;
    keys = best;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool trace = argc > 1 && std::string_view(argv[1]) == "--trace";
    HeadlessPlatform headless(frameStep);
    if (!startGameOn(headless)) {
        std::printf("autopilot: the game did not start (is Data/ in the working directory?)\n");
        return 1;
    }
    Pilot pilot(headless, trace);
    return pilot.playToCompletion() ? 0 : 1;
}
