// newcomer.cpp -- plays level 1 as a newcomer does, many times at each game speed, and says how it went
//
// Beside the autopilot, which plays perfectly, this is a player who is new to the game but has
// read the help. It knows only what the screen shows: what lies in the view, as big as it is
// drawn. It reacts a quarter of a second late, with some spread: it acts on what it saw then,
// taking what moved to have gone on as it went (so that a shot fired, a turn or a bounce since is
// not seen yet), and it decides only every quarter of a second or so. It aims along its line of
// flight without looking ahead: no allowance for the orb's fall or the virus's motion. It
// misjudges the height of each thing a little. It steers as a player does, a moment ahead, with
// the craft moving as it has seen it move. Its noise has seeds of its own; the game's draws stay
// the design's, as every run is a fresh process. Each run plays the real loop headless, pressing
// keys only, in real time at 60 frames a second, until level 1 is cleared, the game is over or
// half an hour has passed.
//
//   build/tools/tarvenna_newcomer [--runs N] [--first-seed N] [--jobs N]
//       the table, for every speed the game offers: how many runs cleared level 1, and what
//       ended the rest (docs/NEWCOMERS.md)
//   build/tools/tarvenna_newcomer --trace SPEED SEED
//       one run, with what the newcomer does on stderr
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "additions/extras.h"
#include "app/loop.h"
#include "flow/states.h"
#include "game/levels.h"
#include "game/notices.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/headless/platform_headless.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "tools/autopilot/autopilot_forecast.h"
#include "world/level.h"

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;  // the player's frames are real time, whatever the game's pace
constexpr int framesPerSecond = 60;
constexpr int runFrames = 30 * 60 * framesPerSecond;  // half an hour of trying
constexpr int startFrameCap = 120;                    // frames the menu's P may take
constexpr int defaultRuns = 20;
constexpr int mostJobs = 8;

// What the screen shows: the view around the camera at the sprites' depth.
constexpr float viewHalfWidth = 533.0f;
constexpr float viewHalfHeight = 400.0f;

// How the newcomer sees and reacts.
constexpr float reactionSeconds = 0.25f;      // on average ...
constexpr float reactionSpread = 0.05f;       // ... with this spread, drawn afresh ...
constexpr float reactionRedrawSeconds = 0.5f; // ... this often
constexpr float shortestReaction = 0.12f;
constexpr float longestReaction = 0.4f;
constexpr float heightMisjudged = 10.0f;      // spread of the error in each thing's height, units
constexpr int memoryFrames = 64;              // frames of sight kept, more than the longest reaction
constexpr float decideSeconds = 0.25f;        // it decides anew this often, on average ...
constexpr float decideSpread = 0.05f;         // ... with this spread
constexpr float shortestDecision = 0.12f;
constexpr float longestDecision = 0.4f;

// A Barrier looks as big as its picture, the craft as big as its ball: the newcomer keeps them
// from overlapping, with a little room.
constexpr float barrierHalfWidth = 42.5f;
constexpr float barrierHalfHeight = 57.5f;
constexpr float craftLooksRadius = 28.0f;
constexpr float caution = 4.0f;
constexpr float wallRoom = 20.0f;             // kept from the walls
constexpr float barrierLookAhead = 320.0f;    // Barriers this far ahead are planned for
constexpr float wayStep = 10.0f;              // the way past Barriers is judged on lines this far apart ...
constexpr int wayLines = 48;                  // ... this many at most
constexpr int wayAimLines = 4;                // the height wanted is taken this many lines ahead
constexpr float heightSlack = 12.0f;          // a craft this near an open stretch counts as in it

// How it flies.
constexpr float cruiseSpeed = 150.0f;         // through open tunnel
constexpr float carefulSpeed = 70.0f;         // near Barriers
constexpr float chaseSpeed = 260.0f;          // at a virus, to throw
constexpr float speedSlack = 15.0f;
constexpr float approachGain = 1.5f;          // wanted speed per unit of distance left
// W as the help teaches it: tapped each time the craft starts to fall, until it is this far above
// the height wanted; and at once, rising or not, when it is far below.
constexpr float strokeAbove = 20.0f;
constexpr float farBelow = 60.0f;
constexpr int strokeFrames = 3;               // W held for a tap
constexpr int strokeRestFrames = 3;

// A moment ahead: each way of holding the keys for a while, then flying on toward the goal.
// In frames of the game at its full pace: a slower game is pictured as far ahead in it, as the
// screen shows a shot as far away whatever the pace.
constexpr int planFrames = 36;
constexpr int holdFrames[] = {8, 20, 36};
constexpr float shotCost = 3000.0f;
constexpr float shotRoom = 30.0f;
constexpr float touchCost = 1500.0f;
constexpr float touchRoom = 25.0f;
constexpr float barrierCost = 2000.0f;
constexpr float goalWeight = 1.0f;
constexpr float overSpeedCost = 1.5f;         // per unit per second faster than the goal asks

// A fight as the tips teach it: from a distance, flying at the virus as the orb goes.
constexpr float standOff = 230.0f;            // an attack run starts from this far ...
constexpr float tooNear = 120.0f;             // ... and nearer than this it turns away ...
constexpr float tooNearAShooter = 220.0f;     // ... or this, from one that shoots, whose shots come quick when near ...
constexpr float runBack = 400.0f;             // ... back this far, to come again
constexpr float shooterThrowReach = 340.0f;   // it throws at a shooter from farther
constexpr int throwFrames = 2;                // Space held for a tap
constexpr int throwRestFrames = 24;           // frames between throws
constexpr float throwReach = 260.0f;          // a virus nearer than this is thrown at ...
constexpr float throwAim = 0.21f;             // ... when it lies this near the line of flight (radians)
constexpr float throwLeastSpeed = 100.0f;     // ... and the craft moves at least this fast
constexpr float keepFromBarriers = 150.0f;    // an orb or a virus this near a Barrier is left for later

// Orbs.
constexpr float behindCost = 0.6f;            // per unit an orb lies behind
constexpr int orbGiveUpFrames = 8 * framesPerSecond;  // an orb not taken in this long is left ...
constexpr int orbGiveUpTouches = 1;                   // ... and one that cost a touch
constexpr int fullChain = 5;
constexpr float orbAheadReach = 420.0f;       // a loose orb this far ahead is worth taking
constexpr float exploreAhead = 400.0f;      // with nothing to do in view, on along the tunnel
constexpr float turnBackRoom = 300.0f;      // this near an end, it turns to search the other way

// After a touch it lets go and backs away from what it touched.
constexpr int touchBackOffFrames = 30;
constexpr float touchNear = 120.0f;

float distanceBetween(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// ---- what the screen shows ----

struct Seen {
    float x = 0.0f, y = 0.0f;
    float vx = 0.0f, vy = 0.0f;
    float radius = 0.0f;
    int index = 0;
    VirusKind kind = VirusKind::Drifter;
};

struct Sight {
    Craft craft;
    float cameraX = 0.0f, cameraY = 0.0f;
    float dt = frameSeconds;  // how far the world moves in a frame, as the newcomer sees it go
    float health = 1.0f;
    bool hit = false;         // the craft flashed: it was hurt in the last frame
    int carried = 0;
    int orbCount = 0;
    Seen orbs[firstLevelOrbRoom];
    int virusCount = 0;
    Seen viruses[firstLevelVirusRoom];
    int shotCount = 0;
    Seen shots[projectileSlots];
};

// Frames of the game at its full pace, as many frames of the pace it runs at.
int paced(int fullPaceFrames, const Sight& sight) {
    return std::max(1, int(std::lround(float(fullPaceFrames) * frameSeconds / sight.dt)));
}

bool inView(float x, float y, float cameraX, float cameraY) {
    return std::fabs(x - cameraX) < viewHalfWidth && std::fabs(y - cameraY) < viewHalfHeight;
}

// A vertical stretch of open tunnel.
struct Span {
    float low, high;
};

// Where the newcomer means to go, and how fast.
struct Goal {
    float x, y, speed;
};

class Newcomer {
public:
    Newcomer(HeadlessPlatform& headless, unsigned seed, bool trace) : headless_(headless), noise_(seed), trace_(trace) {
        std::normal_distribution<float> misjudge(0.0f, heightMisjudged);
        for (float& error : orbHeightError_) error = misjudge(noise_);
        for (float& error : virusHeightError_) error = misjudge(noise_);
        drawReaction();
    }

    // Plays level 1: the frames it took, or -1 when it was not cleared.
    int play();
    int throws() const { return throws_; }

private:
    bool pass();
    bool frame();
    void setKey(int key, bool down);
    void drawReaction();
    void look();
    Sight remembered() const;

    void decide(const Sight& sight);
    Goal chooseGoal(const Sight& sight);
    std::vector<Span> openAt(const Sight& sight, float x) const;
    bool avoidBarriers(const Sight& sight, float& goalY) const;
    Keys seekKeys(const Craft& craft, const Goal& goal) const;
    float planCost(const Sight& sight, const Goal& goal, const Keys& first, int hold, bool climb) const;
    void move(const Sight& sight, const Goal& goal);
    void drawDecision();
    void carryOn(const Sight& sight);
    void throwIfLinedUp(const Sight& sight, const Seen& target);

    HeadlessPlatform& headless_;
    std::mt19937 noise_;
    bool trace_;
    bool held_[keyTableSize] = {};
    int frames_ = 0;
    int throws_ = 0;

    float orbHeightError_[firstLevelOrbRoom] = {};
    float virusHeightError_[firstLevelVirusRoom] = {};
    Sight memory_[memoryFrames];
    Keys pressed_[memoryFrames];  // the keys it held in each frame, which it knows without looking
    int reactionFrames_ = 15;
    int reactionUntil_ = 0;
    float lastHealth_ = 1.0f;

    // What it means to do, as of its last look.
    bool left_ = false, right_ = false;
    int strokeLeft_ = 0;  // frames W stays down
    int strokeRest_ = 0;  // frames before W may go down again
    int throwLeft_ = 0;
    int throwRest_ = 0;
    int backOffUntil_ = 0;
    float backOffX_ = 0.0f;     // the way away from what was touched: -1, 0 or 1 ...
    bool backOffDown_ = false;  // ... and whether that is downward
    int soughtOrb_ = -1;
    int soughtSince_ = 0;
    int touchesSeeking_ = 0;    // hurts taken since the orb sought was chosen
    int givenUpUntil_[firstLevelOrbRoom] = {};
    int target_ = -1;
    struct Plan {
        Keys first;        // held for hold frames ...
        int hold = 0;
        bool climb = false;  // ... tapping W as it goes
        Goal goal = {0.0f, 0.0f, 0.0f};  // then on toward this
    } plan_;
    int planFrom_ = 0;
    int nextDecision_ = 0;
    bool running_ = true;       // at the target; else turning away from it
    float exploring_ = 1.0f;    // the way it searches: on along the tunnel, or back
    float runSide_ = 1.0f;      // where the target lay when the run ended
};

// ---- driving the loop ----

void Newcomer::setKey(int key, bool down) {
    if (held_[key] == down) return;
    held_[key] = down;
    if (down) headless_.press(key);
    else headless_.release(key);
}

bool Newcomer::pass() {
    while (headless_.hasQueuedEvents())
        if (!runPass()) return false;
    return runPass();
}

// One frame: what the newcomer saw a moment ago decides the keys it holds now.
bool Newcomer::frame() {
    look();
    if (frames_ >= reactionUntil_) drawReaction();
    decide(remembered());
    setKey(keyA, left_);
    setKey(keyD, right_);
    setKey(keyW, strokeLeft_ > 0);
    setKey(keySpace, throwLeft_ > 0);
    Keys& pressed = pressed_[frames_ % memoryFrames];
    pressed = {};
    pressed.left = left_;
    pressed.right = right_;
    pressed.up = strokeLeft_ > 0;
    if (strokeLeft_ > 0 && --strokeLeft_ == 0) strokeRest_ = strokeRestFrames;
    else if (strokeRest_ > 0) strokeRest_--;
    if (throwLeft_ > 0) throwLeft_--;
    else if (throwRest_ > 0) throwRest_--;
    frames_++;
    return pass();
}

void Newcomer::drawReaction() {
    std::normal_distribution<float> reaction(reactionSeconds, reactionSpread);
    const float seconds = std::clamp(reaction(noise_), shortestReaction, longestReaction);
    reactionFrames_ = std::min(memoryFrames - 1, int(std::lround(seconds * framesPerSecond)));
    reactionUntil_ = frames_ + int(reactionRedrawSeconds * framesPerSecond);
}

// What it saw a moment ago. Its own craft it takes to have moved on since as the keys it pressed
// meanwhile move it, for it knows what its hands did; the viruses and shots it saw moving it takes
// to have gone on as they went, for that is how a thing in flight looks. What happened since (a
// shot fired, a virus turned, a bounce) it has not seen yet.
Sight Newcomer::remembered() const {
    const int ago = std::min(reactionFrames_, frames_);
    Sight sight = memory_[(frames_ - ago) % memoryFrames];
    for (int f = frames_ - ago; f < frames_; f++) stepCraft(sight.craft, pressed_[f % memoryFrames], sight.dt);
    const float since = sight.dt * float(ago);
    for (int i = 0; i < sight.virusCount; i++) {
        sight.viruses[i].x += sight.viruses[i].vx * since;
        sight.viruses[i].y += sight.viruses[i].vy * since;
    }
    for (int i = 0; i < sight.shotCount; i++) {
        sight.shots[i].x += sight.shots[i].vx * since;
        sight.shots[i].y += sight.shots[i].vy * since;
    }
    return sight;
}

int Newcomer::play() {
    setKey(keyP, true);
    for (int i = 0; i < startFrameCap && gameState != GameState::Playing; i++)
        if (!pass()) return -1;
    setKey(keyP, false);
    if (!pass()) return -1;
    while (gameState == GameState::Playing && frames_ < runFrames)
        if (!frame()) return -1;
    return gameState == GameState::LevelCompleted ? frames_ : -1;
}

// ---- seeing ----

// The screen as it is now: the craft, and the orbs, viruses and shots in view, at the heights the
// newcomer takes them to be at.
void Newcomer::look() {
    Sight& sight = memory_[frames_ % memoryFrames];
    sight.craft = craftNow();
    sight.cameraX = currentLevel.cameraX;
    sight.cameraY = currentLevel.cameraY;
    sight.dt = stepNow();
    sight.hit = player.health < lastHealth_;
    if (trace_ && sight.hit) {
        int kind = -1;
        for (int i = 0; i < projectileSlots; i++)
            if (projectileAt(i).isBursting() && projectileAt(i).age < 0.02f) kind = int(projectileAt(i).kind);
        std::fprintf(stderr, "%6d hurt at %7.1f %6.1f by %s %d, health %.2f\n", frames_, double(player.x), double(player.y),
                     lastHurt == Hurt::Barrier ? "a Barrier" : lastHurt == Hurt::Shot ? "a shot" : "a virus", kind,
                     double(player.health));
    }
    sight.health = player.health;
    lastHealth_ = player.health;
    sight.carried = 0;
    sight.orbCount = 0;
    for (int i = 0; i < currentLevel.orbCount && i < firstLevelOrbRoom; i++) {
        const Orb& orb = currentLevel.orbAt(i);
        if (orb.isCarried()) sight.carried++;
        if (!orb.isLoose() || !inView(orb.x, orb.y, sight.cameraX, sight.cameraY)) continue;
        sight.orbs[sight.orbCount++] = {orb.x, orb.y + orbHeightError_[i], 0.0f, 0.0f, 0.0f, i, VirusKind::Drifter};
    }
    sight.virusCount = 0;
    for (int i = 0; i < currentLevel.virusCount && i < firstLevelVirusRoom; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        if (!(virus.isActive() || virus.isDormant()) || !inView(virus.x, virus.y, sight.cameraX, sight.cameraY))
            continue;
        sight.viruses[sight.virusCount++] = {virus.x,  virus.y + virusHeightError_[i], virus.vx, virus.vy,
                                             virus.hitRadius(), i, virus.kind};
    }
    sight.shotCount = 0;
    for (int i = 0; i < projectileSlots; i++) {
        const Projectile& shot = projectileAt(i);
        if (!shot.isFlying() || !inView(shot.x, shot.y, sight.cameraX, sight.cameraY)) continue;
        sight.shots[sight.shotCount++] = {shot.x, shot.y, shot.vx, shot.vy, shot.hitRadius(), i, VirusKind::Drifter};
    }
}

// ---- deciding ----

void Newcomer::decide(const Sight& sight) {
    // A touch is felt: the newcomer lets go and backs away from what it ran into, as the tip says.
    if (sight.hit && frames_ >= backOffUntil_) {
        touchesSeeking_++;
        const Seen* touched = nullptr;
        float nearest = touchNear;
        for (int i = 0; i < sight.virusCount; i++) {
            const float d = distanceBetween(sight.viruses[i].x, sight.viruses[i].y, sight.craft.x, sight.craft.y);
            if (d < nearest) {
                nearest = d;
                touched = &sight.viruses[i];
            }
        }
        if (touched) {
            backOffUntil_ = frames_ + touchBackOffFrames;
            const float dx = sight.craft.x - touched->x;
            const float dy = sight.craft.y - touched->y;
            backOffX_ = std::fabs(dx) > std::fabs(dy) / 2 ? (dx > 0.0f ? 1.0f : -1.0f) : 0.0f;
            backOffDown_ = dy < 0.0f;
        }
    }
    if (frames_ < backOffUntil_) {
        left_ = backOffX_ < 0.0f || (backOffX_ == 0.0f && sight.craft.vx > speedSlack);
        right_ = backOffX_ > 0.0f || (backOffX_ == 0.0f && sight.craft.vx < -speedSlack);
        if (!backOffDown_ && sight.craft.vy < 0.0f && strokeLeft_ == 0 && strokeRest_ == 0) strokeLeft_ = strokeFrames;
        return;
    }
    // Between its moments of deciding, it goes on with what it decided.
    if (frames_ >= nextDecision_) {
        move(sight, chooseGoal(sight));
        drawDecision();
    } else {
        carryOn(sight);
    }
}

// A newcomer decides only now and then, not at every frame: each time a moment after the last.
void Newcomer::drawDecision() {
    std::normal_distribution<float> next(decideSeconds, decideSpread);
    const float seconds = std::clamp(next(noise_), shortestDecision, longestDecision);
    nextDecision_ = frames_ + std::max(1, int(std::lround(seconds * framesPerSecond)));
}

// The plan decided last: its keys for as long as it said, then on toward its goal, W tapped as
// the craft sinks; the craft's motion it knows from its hands.
void Newcomer::carryOn(const Sight& sight) {
    const int t = frames_ - planFrom_;
    Keys keys = t < plan_.hold ? plan_.first : seekKeys(sight.craft, plan_.goal);
    const bool tap = t < plan_.hold ? plan_.climb : keys.up;
    left_ = keys.left;
    right_ = keys.right;
    if (tap && strokeLeft_ == 0 && strokeRest_ == 0) strokeLeft_ = strokeFrames;
}

// The open stretches of a vertical line of the tunnel as the newcomer sees it: between the walls,
// and outside every Barrier's picture there.
std::vector<Span> Newcomer::openAt(const Sight& sight, float x) const {
    std::vector<Span> open = {{currentLevel.floorAt(x) + wallRoom, currentLevel.ceilingAt(x) - wallRoom}};
    const float reachX = barrierHalfWidth + craftLooksRadius + caution;
    const float reachY = barrierHalfHeight + craftLooksRadius + caution;
    for (int i = 0; i < sight.virusCount; i++) {
        const Seen& barrier = sight.viruses[i];
        if (barrier.kind != VirusKind::Barrier) continue;
        const float dx = std::fabs(x - barrier.x);
        if (dx >= reachX) continue;
        const float half = reachY * std::sqrt(1.0f - (dx / reachX) * (dx / reachX));
        const float low = barrier.y - half;
        const float high = barrier.y + half;
        std::vector<Span> cut;
        for (const Span& span : open) {
            if (span.high <= low || span.low >= high) {
                cut.push_back(span);
                continue;
            }
            if (span.low < low) cut.push_back({span.low, low});
            if (span.high > high) cut.push_back({high, span.high});
        }
        open = cut;
    }
    return open;
}

// The way past the Barriers ahead, as the newcomer sees it: the open stretches of lines a step
// apart, from the craft to beyond the next Barrier, kept where one leads into the next all the way.
// The height wanted is kept inside the way a little ahead. With no way through (the pictures seem
// to close it), it makes for the widest gap at the next Barrier and tries. False when no Barrier
// lies ahead.
bool Newcomer::avoidBarriers(const Sight& sight, float& goalY) const {
    const Craft& craft = sight.craft;
    const float heading = right_ || (!left_ && craft.vx >= 0.0f) ? 1.0f : -1.0f;
    int next = -1;
    for (int i = 0; i < sight.virusCount; i++) {
        const Seen& barrier = sight.viruses[i];
        if (barrier.kind != VirusKind::Barrier) continue;
        const float ahead = (barrier.x - craft.x) * heading;
        if (ahead <= -(barrierHalfWidth + craftLooksRadius) || ahead > barrierLookAhead) continue;
        if (next < 0 || ahead < (sight.viruses[next].x - craft.x) * heading) next = i;
    }
    if (next < 0) return false;

    const float end = (sight.viruses[next].x - craft.x) * heading + barrierHalfWidth + craftLooksRadius + caution;
    const int lines = std::clamp(int(end / wayStep) + 1, 2, wayLines);
    std::vector<Span> way[wayLines];
    for (int k = 0; k < lines; k++) way[k] = openAt(sight, craft.x + heading * wayStep * float(k));
    auto meets = [](const Span& a, const Span& b) { return std::min(a.high, b.high) - std::max(a.low, b.low) > 0.0f; };
    // From the craft's own stretch forward, then back from the far end.
    std::vector<Span> here;
    for (const Span& span : way[0])
        if (craft.y >= span.low - heightSlack && craft.y <= span.high + heightSlack) here.push_back(span);
    if (!here.empty()) way[0] = here;
    for (int k = 1; k < lines; k++) {
        std::vector<Span> reached;
        for (const Span& span : way[k])
            for (const Span& before : way[k - 1])
                if (meets(span, before)) {
                    reached.push_back(span);
                    break;
                }
        way[k] = reached;
    }
    for (int k = lines - 2; k >= 0; k--) {
        std::vector<Span> leading;
        for (const Span& span : way[k])
            for (const Span& after : way[k + 1])
                if (meets(span, after)) {
                    leading.push_back(span);
                    break;
                }
        way[k] = leading;
    }
    auto nearest = [&](const std::vector<Span>& spans, float& distance) -> const Span* {
        const Span* best = nullptr;
        distance = 1e9f;
        for (const Span& span : spans) {
            const float d = craft.y < span.low ? span.low - craft.y : craft.y > span.high ? craft.y - span.high : 0.0f;
            if (d < distance) {
                distance = d;
                best = &span;
            }
        }
        return best;
    };
    if (way[lines - 1].empty()) {
        // No way seen through: the widest gap at the next Barrier.
        const std::vector<Span> there = openAt(sight, sight.viruses[next].x);
        const Span* widest = nullptr;
        for (const Span& span : there)
            if (!widest || span.high - span.low > widest->high - widest->low) widest = &span;
        if (widest) goalY = std::clamp(goalY, widest->low, std::max(widest->low, widest->high));
        return true;
    }
    float distance = 0.0f;
    if (const Span* best = nearest(way[std::min(wayAimLines, lines - 1)], distance))
        goalY = std::clamp(goalY, best->low + heightSlack, std::max(best->low + heightSlack, best->high - heightSlack));
    return true;
}

// A throw along the line of flight: the newcomer lets go when the virus lies where the craft is
// heading, near enough, and does not allow for the orb's fall or the virus's motion.
void Newcomer::throwIfLinedUp(const Sight& sight, const Seen& target) {
    const Craft& craft = sight.craft;
    if (throwLeft_ > 0 || throwRest_ > 0 || sight.carried == 0) return;
    const float dx = target.x - craft.x;
    const float dy = target.y - craft.y;
    const float speed = std::hypot(craft.vx, craft.vy);
    const bool shoots = target.kind != VirusKind::Drifter;
    if (std::hypot(dx, dy) > (shoots ? shooterThrowReach : throwReach) || speed < throwLeastSpeed) return;
    const float off = std::fabs(std::remainder(std::atan2(dy, dx) - std::atan2(craft.vy, craft.vx), 6.2831853f));
    if (off > throwAim) return;
    throwLeft_ = throwFrames;
    throwRest_ = throwRestFrames;
    throws_++;
}

Goal Newcomer::chooseGoal(const Sight& sight) {
    const Craft& craft = sight.craft;
    const float middle = (currentLevel.floorAt(craft.x) + currentLevel.ceilingAt(craft.x)) / 2.0f;
    // Whatever lies among Barriers is left alone: reaching it costs touches.
    auto amongBarriers = [&](const Seen& thing) {
        for (int i = 0; i < sight.virusCount; i++) {
            const Seen& barrier = sight.viruses[i];
            if (barrier.kind == VirusKind::Barrier &&
                distanceBetween(barrier.x, barrier.y, thing.x, thing.y) < keepFromBarriers)
                return true;
        }
        return false;
    };

    // The nearest loose orb in view, those ahead first, unless it was sought too long.
    int orb = -1;
    float orbCost = 1e9f;
    for (int i = 0; i < sight.orbCount; i++) {
        const Seen& seen = sight.orbs[i];
        if (givenUpUntil_[seen.index] > frames_ || amongBarriers(seen)) continue;
        const float cost = distanceBetween(seen.x, seen.y, craft.x, craft.y) + behindCost * std::max(0.0f, craft.x - seen.x);
        if (cost < orbCost) {
            orbCost = cost;
            orb = i;
        }
    }
    if (orb >= 0 && sight.orbs[orb].index != soughtOrb_) {
        soughtOrb_ = sight.orbs[orb].index;
        soughtSince_ = frames_;
        touchesSeeking_ = 0;
    } else if (orb >= 0 && (frames_ - soughtSince_ > orbGiveUpFrames || touchesSeeking_ >= orbGiveUpTouches)) {
        givenUpUntil_[soughtOrb_] = frames_ + orbGiveUpFrames;
        soughtOrb_ = -1;
    }

    // The nearest virus in view that can be destroyed.
    int virus = -1;
    float virusDistance = 1e9f;
    for (int i = 0; i < sight.virusCount; i++) {
        const Seen& seen = sight.viruses[i];
        if (seen.kind == VirusKind::Barrier || amongBarriers(seen)) continue;
        const float d = distanceBetween(seen.x, seen.y, craft.x, craft.y);
        if (d < virusDistance) {
            virusDistance = d;
            virus = i;
        }
    }

    // Nothing to do in view while the HUD says viruses are left: on, and back again from the end.
    if (sight.craft.x > currentLevel.playerMaxX() - turnBackRoom) exploring_ = -1.0f;
    else if (sight.craft.x < currentLevel.playerMinX() + turnBackRoom) exploring_ = 1.0f;
    Goal goal = {sight.cameraX + exploring_ * exploreAhead, middle, cruiseSpeed};
    if (sight.carried == 0 && orb >= 0) {
        goal = {sight.orbs[orb].x, sight.orbs[orb].y, cruiseSpeed};
    } else if (sight.carried > 0 && virus >= 0) {
        // Runs at the virus, fast, as the help says, throwing on the way; too near, it turns away
        // to come again from a distance. It never hovers in front of it.
        const Seen& aim = sight.viruses[virus];
        if (aim.index != target_) running_ = true;
        target_ = aim.index;
        const float near = aim.kind == VirusKind::Drifter ? tooNear : tooNearAShooter;
        if (running_ && (virusDistance < near || throwLeft_ > 0)) {
            running_ = false;
            runSide_ = aim.x >= craft.x ? 1.0f : -1.0f;
        } else if (!running_ && virusDistance > std::max(standOff, near + tooNear)) {
            running_ = true;
        }
        if (running_) {
            goal = {aim.x, aim.y, chaseSpeed};
            throwIfLinedUp(sight, aim);
        } else {
            goal = {aim.x - runSide_ * runBack, middle, chaseSpeed};
        }
    } else if (orb >= 0 && sight.carried < fullChain && sight.orbs[orb].x < craft.x + orbAheadReach) {
        goal = {sight.orbs[orb].x, sight.orbs[orb].y, cruiseSpeed};
    }
    if (avoidBarriers(sight, goal.y)) goal.speed = std::min(goal.speed, carefulSpeed);

    if (trace_ && frames_ % framesPerSecond == 0)
        std::fprintf(stderr, "%6d craft %7.1f %6.1f v %6.1f %6.1f goal %7.1f %6.1f carried %d left %d health %.2f\n",
                     frames_, double(craft.x), double(craft.y), double(craft.vx), double(craft.vy), double(goal.x),
                     double(goal.y), sight.carried, currentLevel.virusesLeft, double(sight.health));
    return goal;
}

// ---- moving ----

// Flying on toward the goal: steering to the speed the distance asks for, W tapped as the craft
// starts to fall below the height wanted (in a plan, a tap is one frame of W).
Keys Newcomer::seekKeys(const Craft& craft, const Goal& goal) const {
    Keys keys;
    const float wanted = std::clamp((goal.x - craft.x) * approachGain, -goal.speed, goal.speed);
    keys.left = craft.vx > wanted + speedSlack;
    keys.right = craft.vx < wanted - speedSlack;
    const float below = goal.y - craft.y;
    keys.up = (below > -strokeAbove && craft.vy < 0.0f) || below > farBelow;
    return keys;
}

// What holding these keys for a while, then flying on, costs a moment ahead, as the newcomer
// pictures it: the craft moving as it has seen it move, the viruses and shots going straight on
// as they go now. Shots and touches it would run into, Barriers' pictures it would overlap, and
// how far from the goal it gets.
float Newcomer::planCost(const Sight& sight, const Goal& goal, const Keys& first, int hold, bool climb) const {
    Craft craft = sight.craft;
    float path = 0.0f;
    // The nearest each shot and virus comes, past the reach at which it hurts.
    float shotNearest[projectileSlots];
    float virusNearest[firstLevelVirusRoom];
    std::fill(std::begin(shotNearest), std::end(shotNearest), 1e9f);
    std::fill(std::begin(virusNearest), std::end(virusNearest), 1e9f);
    bool inBarrier[firstLevelVirusRoom] = {};
    const float reachX = barrierHalfWidth + craftLooksRadius;
    const float reachY = barrierHalfHeight + craftLooksRadius;
    const int frames = paced(planFrames, sight);
    int lastTap = first.up ? 1 : -frames;

    for (int t = 1; t <= frames; t++) {
        Keys keys = t <= hold ? first : seekKeys(craft, goal);
        // W is tapped: once in the first frame, again and again while climbing, or as seeking asks,
        // no oftener than a tap takes.
        if (t > 1) {
            const bool wanted = t <= hold ? climb : keys.up;
            keys.up = wanted && t - lastTap >= strokeFrames + strokeRestFrames;
            if (keys.up) lastTap = t;
        }
        stepCraft(craft, keys, sight.dt);
        const float ahead = float(t) * sight.dt;
        for (int i = 0; i < sight.shotCount; i++) {
            const Seen& shot = sight.shots[i];
            const float d = distanceBetween(shot.x + shot.vx * ahead, shot.y + shot.vy * ahead, craft.x, craft.y);
            shotNearest[i] = std::min(shotNearest[i], d - shot.radius);
        }
        for (int i = 0; i < sight.virusCount; i++) {
            const Seen& virus = sight.viruses[i];
            if (virus.kind == VirusKind::Barrier) {
                const float dx = (craft.x - virus.x) / reachX;
                const float dy = (craft.y - virus.y) / reachY;
                inBarrier[i] = inBarrier[i] || dx * dx + dy * dy < 1.0f;
                continue;
            }
            const float d = distanceBetween(virus.x + virus.vx * ahead, virus.y + virus.vy * ahead, craft.x, craft.y);
            virusNearest[i] = std::min(virusNearest[i], d - virus.radius);
        }
        path += distanceBetween(craft.x, craft.y, goal.x, goal.y);
        path += std::max(0.0f, std::fabs(craft.vx) - goal.speed) * overSpeedCost;
    }
    // A hit costs all; a near miss a share, the nearer the more, so that a plan keeps its distance
    // when none keeps clear.
    auto closeness = [](float nearest, float room) { return std::clamp(1.0f - nearest / room, 0.0f, 1.0f); };
    float cost = 0.0f;
    for (int i = 0; i < sight.shotCount; i++) cost += shotCost * closeness(shotNearest[i], shotRoom);
    for (int i = 0; i < sight.virusCount; i++) {
        if (inBarrier[i]) cost += barrierCost;
        else if (sight.viruses[i].kind != VirusKind::Barrier) cost += touchCost * closeness(virusNearest[i], touchRoom);
    }
    return cost + goalWeight * path / float(frames);
}

// The keys for now: of seeking alone and each way of holding them a while, the one that costs least.
void Newcomer::move(const Sight& sight, const Goal& goal) {
    Keys best = seekKeys(sight.craft, goal);
    float bestCost = planCost(sight, goal, best, 0, false);
    int bestHold = 0;
    bool bestClimb = false;
    for (int fullPaceHold : holdFrames)
        for (int h = -1; h <= 1; h++)
            for (int w = 0; w <= 2; w++) {  // no W, a tap, or a climb of tap after tap
                Keys keys;
                keys.left = h < 0;
                keys.right = h > 0;
                keys.up = w != 0;
                const int hold = paced(fullPaceHold, sight);
                const float cost = planCost(sight, goal, keys, hold, w == 2);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = keys;
                    bestHold = hold;
                    bestClimb = w == 2;
                }
            }
    left_ = best.left;
    right_ = best.right;
    if (best.up && strokeLeft_ == 0 && strokeRest_ == 0) strokeLeft_ = strokeFrames;
    plan_ = {best, bestHold, bestClimb, goal};
    planFrom_ = frames_;
}

// ---- the runs ----

// What ended a run, as the table names it.
enum class Ending { Cleared, Barrier, Virus, Shot, OutOfTime, Failed, Count };
constexpr const char* endingNames[] = {"cleared", "Barrier", "virus", "shot", "out of time", "failed"};
static_assert(std::size(endingNames) == size_t(Ending::Count));

struct Outcome {
    Ending ending = Ending::Failed;
    int frames = 0;
    int destroyed = 0;  // viruses of level 1
};

// One run in this process: the game from its start at this speed, the newcomer with this seed.
Outcome playOnce(int speed, unsigned seed, bool trace) {
    HeadlessPlatform headless(frameSeconds);
    extras = Extras();
    extras.gameSpeed = uint8_t(speed);
    extras.sound = false;
    extras.music = false;
    Outcome outcome;
    if (!startGameOn(headless)) return outcome;
    Newcomer newcomer(headless, seed, trace);
    const int frames = newcomer.play();
    if (trace) {
        std::fprintf(stderr, "throws %d\n", newcomer.throws());
        for (int i = 0; i < currentLevel.virusCount; i++) {
            const Virus& v = currentLevel.virusAt(i);
            if (v.isKillable() && (v.isActive() || v.isDormant()))
                std::fprintf(stderr, "left: virus %d kind %d at %.0f %.0f hp %d\n", i, int(v.kind), double(v.x), double(v.y), v.hitPoints);
        }
    }
    outcome.frames = frames;
    outcome.destroyed = currentLevel.killableCount - currentLevel.virusesLeft;
    if (frames >= 0) outcome.ending = Ending::Cleared;
    else if (gameState == GameState::Playing) outcome.ending = Ending::OutOfTime;
    else if (gameState == GameState::GameOver)
        outcome.ending = lastHurt == Hurt::Barrier ? Ending::Barrier : lastHurt == Hurt::Shot ? Ending::Shot : Ending::Virus;
    return outcome;
}

int speedIndexOf(int percent) {
    for (int i = 0; i < gameSpeedKinds; i++)
        if (gameSpeeds[i] == percent) return i;
    return -1;
}

// A run in a process of its own, so that every game starts as the program does, the game's
// random draws from their start.
struct Child {
    pid_t pid;
    int pipe;
    int speed;
};

}  // namespace

int main(int argc, char** argv) {
    int runs = defaultRuns;
    int firstSeed = 1;
    int jobs = int(std::max(1L, std::min(long(mostJobs), sysconf(_SC_NPROCESSORS_ONLN))));
    int traceSpeed = -1;
    unsigned traceSeed = 0;
    bool slowestOnly = false;
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--first-seed" && i + 1 < argc) {
            firstSeed = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--jobs" && i + 1 < argc) {
            jobs = std::max(1, std::atoi(argv[++i]));
        } else if (option == "--slowest") {
            slowestOnly = true;
        } else if (option == "--trace" && i + 2 < argc && speedIndexOf(std::atoi(argv[i + 1])) >= 0) {
            traceSpeed = speedIndexOf(std::atoi(argv[++i]));
            traceSeed = unsigned(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: tarvenna_newcomer [--runs N] [--first-seed N] [--jobs N] [--slowest]\n"
                                 "       tarvenna_newcomer --trace SPEED SEED\n");
            return 2;
        }
    }
    // The pictures are never looked at: Mesa's no-op driver takes the drawing and rasterises nothing.
    setenv("GALLIUM_NOOP", "true", 0);

    if (traceSpeed >= 0) {
        const Outcome outcome = playOnce(traceSpeed, traceSeed, true);
        std::printf("%s after %d frames, %d viruses destroyed\n", endingNames[int(outcome.ending)], outcome.frames,
                    outcome.destroyed);
        return 0;
    }

    // Every run of every speed, a few at once.
    std::vector<Outcome> outcomes[gameSpeedKinds];
    std::vector<Child> running;
    auto collect = [&]() {
        int status = 0;
        const pid_t done = wait(&status);
        for (size_t i = 0; i < running.size(); i++) {
            if (running[i].pid != done) continue;
            Outcome outcome;
            if (read(running[i].pipe, &outcome, sizeof outcome) != ssize_t(sizeof outcome)) outcome = Outcome();
            close(running[i].pipe);
            outcomes[running[i].speed].push_back(outcome);
            running.erase(running.begin() + long(i));
            return;
        }
    };
    const int firstSpeed = slowestOnly ? gameSpeedKinds - 1 : 0;
    for (int speed = firstSpeed; speed < gameSpeedKinds; speed++)
        for (int seed = firstSeed; seed < firstSeed + runs; seed++) {
            while (int(running.size()) >= jobs) collect();
            int ends[2];
            if (pipe(ends) != 0) return 1;
            std::fflush(stdout);
            const pid_t pid = fork();
            if (pid < 0) return 1;
            if (pid == 0) {
                close(ends[0]);
                const Outcome outcome = playOnce(speed, unsigned(seed), false);
                const bool sent = write(ends[1], &outcome, sizeof outcome) == ssize_t(sizeof outcome);
                _exit(sent ? 0 : 1);
            }
            close(ends[1]);
            running.push_back({pid, ends[0], speed});
        }
    while (!running.empty()) collect();

    std::printf("A newcomer's level 1, %d runs at each speed (seeds %d to %d of its own noise):\n\n", runs, firstSeed,
                firstSeed + runs - 1);
    std::printf("| Speed | Cleared | Game over: Barrier | virus | shot | Out of time | Viruses destroyed (mean) |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    bool slowestClearsHalf = false;
    for (int speed = firstSpeed; speed < gameSpeedKinds; speed++) {
        int count[int(Ending::Count)] = {};
        int destroyed = 0;
        for (const Outcome& outcome : outcomes[speed]) {
            count[int(outcome.ending)]++;
            destroyed += outcome.destroyed;
        }
        const int total = int(outcomes[speed].size());
        std::printf("| %d %% | %d of %d | %d | %d | %d | %d | %.1f |\n", gameSpeeds[speed], count[int(Ending::Cleared)],
                    total, count[int(Ending::Barrier)], count[int(Ending::Virus)], count[int(Ending::Shot)],
                    count[int(Ending::OutOfTime)], double(destroyed) / double(std::max(1, total)));
        if (count[int(Ending::Failed)] > 0) std::printf("(%d runs did not start)\n", count[int(Ending::Failed)]);
        slowestClearsHalf = 2 * count[int(Ending::Cleared)] >= total;
    }
    // The slowest speed the options offer is there for a newcomer to clear the level at least
    // every other try.
    if (slowestOnly && !slowestClearsHalf) {
        std::printf("FAILED: at the slowest speed, %d %%, fewer than half the runs cleared level 1\n",
                    gameSpeeds[gameSpeedKinds - 1]);
        return 1;
    }
    return 0;
}
