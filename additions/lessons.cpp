// lessons.cpp -- when each lesson applies, when the player has learnt it, and the one line on show
#include "additions/lessons.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "flow/states.h"
#include "game/levels.h"
#include "game/notices.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/sounds.h"
#include "game/virus.h"
#include "world/level.h"

constexpr float lineSeconds = 6.0f;       // a line stays this long unless the player acts on it
constexpr float readSeconds = 2.5f;       // ... and at least this long, to be read
constexpr float fadeSeconds = 0.3f;
constexpr float fallingSpeed = -60.0f;    // units per second down: the craft is plainly falling

// What the screen shows around the camera, at the sprites' depth.
constexpr float viewHalfWidth = 533.0f;
constexpr float viewHalfHeight = 400.0f;

// Barriers close together: at least this many awake whose centres lie within this span of one
// another along the tunnel, ahead of the craft and in view.
constexpr int barriersTogether = 3;
constexpr float togetherSpan = 300.0f;
// A Barrier is passed once the craft is this far beyond it, having come from this far before it;
// passed clean when no Barrier touched the craft on the way.
constexpr float passedBeyond = barrierRadius + 30.0f;
constexpr float approachFrom = 250.0f;

// Strokes hold a height: this many within this long, the craft staying within this band.
constexpr int holdingStrokes = 3;
constexpr float holdingSeconds = 2.0f;
constexpr float holdingBand = 90.0f;

// When two wait, the danger on screen comes first.
constexpr Lesson urgency[] = {Lesson::Cluster, Lesson::Barrier, Lesson::Shooter, Lesson::Hopper,
                              Lesson::Stroke,  Lesson::Collect, Lesson::Throw};
static_assert(std::size(urgency) == lessonKinds, "every lesson has its place");

static uint32_t waiting = 0;     // bit int(Lesson): it applied and has not been shown in this game
static uint32_t shownInGame = 0; // shown to its end in this game
static uint32_t dueAgain = 0;    // its fault ended the last game: it comes again, learnt or not
static bool showing = false;
static Lesson shown = Lesson::Collect;
static float shownFor = 0.0f;    // seconds
static bool actedOn = false;     // the player did what the line teaches
static bool wasPlaying = false;
static bool togetherAhead = false;
static float togetherEnd = 0.0f;  // where the Barriers close together that lie ahead end
static Lesson endedBy = Lesson::Count;

// What the player has done in this game, for what each lesson says.
static int spentBefore = 0;        // orbs spent on viruses so far: a throw that hits spends its orb
static bool chainKnockedOff = false;
static int strokesHolding = 0;     // strokes since the height began to be held ...
static float holdingFor = 0.0f;    // ... and how long since
static float holdLow = 0.0f;
static float holdHigh = 0.0f;
struct BarrierPass {
    bool before = false;  // the craft came at it from before it
    bool touched = false; // a Barrier touched the craft since
};
constexpr int virusRoom = std::max(firstLevelVirusRoom, secondLevelVirusRoom);
static BarrierPass passes[virusRoom];
static bool clusterApproached = false;  // the craft came at Barriers close together ...
static bool clusterTouched = false;     // ... and a Barrier touched it since ...
static float clusterEnd = 0.0f;         // ... which end here

static uint32_t bit(Lesson lesson) { return 1u << int(lesson); }

static bool reported(Sound sound) {
    for (int i = 0; i < reportedSounds.count(); i++)
        if (reportedSounds.at(i) == sound) return true;
    return false;
}

static bool inView(float x, float y) {
    return std::fabs(x - currentLevel.cameraX) < viewHalfWidth && std::fabs(y - currentLevel.cameraY) < viewHalfHeight;
}

static bool barrierAwake() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        if (virus.kind == VirusKind::Barrier && virus.isActive()) return true;
    }
    return false;
}

// Barriers close together in view ahead of the craft, and where they end.
static bool clusterAhead(float& end) {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& first = currentLevel.virusAt(i);
        if (first.kind != VirusKind::Barrier || first.isDead() || first.x < player.x || !inView(first.x, first.y))
            continue;
        int together = 0;
        end = first.x;
        for (int j = 0; j < currentLevel.virusCount; j++) {
            const Virus& other = currentLevel.virusAt(j);
            if (other.kind != VirusKind::Barrier || other.isDead() || other.x < first.x ||
                other.x - first.x > togetherSpan || !inView(other.x, other.y))
                continue;
            together++;
            end = std::max(end, other.x);
        }
        if (together >= barriersTogether) return true;
    }
    return false;
}

static bool killableAhead() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        if (virus.isActive() && virus.isKillable() && virus.x > player.x && inView(virus.x, virus.y)) return true;
    }
    return false;
}

static bool carrying() {
    for (int i = 0; i < currentLevel.orbCount; i++)
        if (currentLevel.orbAt(i).isCarried()) return true;
    return false;
}

static bool looseOrbInView() {
    for (int i = 0; i < currentLevel.orbCount; i++) {
        const Orb& orb = currentLevel.orbAt(i);
        if (orb.isLoose() && inView(orb.x, orb.y)) return true;
    }
    return false;
}

// What applies after this step.
static uint32_t applying() {
    uint32_t now = 0;
    if (player.vy < fallingSpeed) now |= bit(Lesson::Stroke);
    const bool carried = carrying();
    if (!carried && looseOrbInView()) now |= bit(Lesson::Collect);
    if (carried && killableAhead()) now |= bit(Lesson::Throw);
    if (barrierAwake()) now |= bit(Lesson::Barrier);
    if (togetherAhead) now |= bit(Lesson::Cluster);
    const bool hopperFired = reported(Sound::HopperFired);
    if (hopperFired || reported(Sound::StalkerFired) || reported(Sound::SpinnerFired)) now |= bit(Lesson::Shooter);
    if (hopperFired) now |= bit(Lesson::Hopper);
    return now;
}

// ---- what the player has done ----

static int spentOrbs() {
    int spent = 0;
    for (int i = 0; i < currentLevel.orbCount; i++) spent += currentLevel.orbAt(i).isSpent();
    return spent;
}

// A stroke in this step: the keys' steering turned the craft as it stood before the step.
static bool stroked(const Player& before) {
    if (!keyDown[keyW]) return false;
    Player steered = before;
    steerCraft(steered, false, false, true, false);
    return steered.vy != before.vy;
}

static bool holdsAHeight(float dt, const Player& before) {
    if (stroked(before)) {
        if (strokesHolding == 0) {
            holdingFor = 0.0f;
            holdLow = holdHigh = player.y;
        }
        strokesHolding++;
    }
    if (strokesHolding == 0) return false;
    holdingFor += dt;
    holdLow = std::min(holdLow, player.y);
    holdHigh = std::max(holdHigh, player.y);
    if (holdHigh - holdLow > holdingBand) {
        strokesHolding = 0;  // it wandered: the next stroke starts again
        return false;
    }
    return strokesHolding >= holdingStrokes && holdingFor >= holdingSeconds;
}

// Barriers passed, each and together, with no Barrier touching the craft on the way.
static uint32_t barriersPassedClean() {
    uint32_t passed = 0;
    const bool touched = reported(Sound::CraftTouched) && lastHurt == Hurt::Barrier;
    for (int i = 0; i < currentLevel.virusCount && i < int(std::size(passes)); i++) {
        const Virus& barrier = currentLevel.virusAt(i);
        BarrierPass& pass = passes[i];
        if (barrier.kind != VirusKind::Barrier || !barrier.isActive()) continue;
        const float along = player.x - barrier.x;
        if (along < -passedBeyond && along > -approachFrom && !pass.before) pass = {true, false};
        if (pass.before && touched) pass.touched = true;
        if (pass.before && along > passedBeyond) {
            if (!pass.touched) passed |= bit(Lesson::Barrier);
            pass.before = false;
        }
    }
    if (togetherAhead && !clusterApproached) {
        clusterApproached = true;
        clusterTouched = false;
    }
    if (togetherAhead) clusterEnd = togetherEnd;
    if (clusterApproached && touched) clusterTouched = true;
    if (clusterApproached && player.x > clusterEnd + passedBeyond) {
        if (!clusterTouched) passed |= bit(Lesson::Cluster);
        clusterApproached = false;
    }
    return passed;
}

static uint32_t doneNow(float dt, const Player& before) {
    uint32_t done = 0;
    if (reported(Sound::OrbPickedUp)) {
        done |= bit(Lesson::Collect);
        if (chainKnockedOff) done |= bit(Lesson::Hopper);
    }
    if (reported(Sound::ChainDropped)) chainKnockedOff = true;
    // A thrown orb that strikes a virus that can be destroyed is spent; one that strikes a Barrier
    // rebounds.
    const int spent = spentOrbs();
    if (spent > spentBefore && reported(Sound::OrbStruck)) done |= bit(Lesson::Throw);
    spentBefore = spent;
    if (holdsAHeight(dt, before)) done |= bit(Lesson::Stroke);
    if (reported(Sound::VirusDestroyed)) {
        for (int i = 0; i < currentLevel.virusCount; i++) {
            const Virus& virus = currentLevel.virusAt(i);
            const bool shoots = virus.kind == VirusKind::Stalker || virus.kind == VirusKind::Spinner ||
                                virus.kind == VirusKind::Hopper;
            if (shoots && virus.isDying() && virus.timer <= dt) done |= bit(Lesson::Shooter);
        }
    }
    return done | barriersPassedClean();
}

// ---- the line ----

static Lesson mostUrgent(uint32_t lessons) {
    for (Lesson lesson : urgency)
        if (lessons & bit(lesson)) return lesson;
    return Lesson::Count;
}

// The lesson that teaches against what took the last of the craft's health.
static Lesson faultOf(Hurt hurt, bool clusterNear) {
    switch (hurt) {
    case Hurt::Barrier: return clusterNear ? Lesson::Cluster : Lesson::Barrier;
    case Hurt::Virus: return Lesson::Throw;
    case Hurt::Shot: return Lesson::Shooter;
    case Hurt::Nothing: break;
    }
    return Lesson::Count;
}

// A new game: what it has done and shown starts afresh; what was learnt stays learnt.
static void startGame() {
    waiting = 0;
    shownInGame = 0;
    showing = false;
    shownFor = 0.0f;
    spentBefore = spentOrbs();
    chainKnockedOff = false;
    strokesHolding = 0;
    for (BarrierPass& pass : passes) pass = {};
    clusterApproached = false;
    endedBy = Lesson::Count;
}

void watchLessons(float dt, const Player& before) {
    if (!extras.additions()) return;
    const bool playing = gameState == GameState::Playing;
    if (playing && !wasPlaying) startGame();
    if (!playing) {
        // A game lost here makes its fault's lesson due again in the next.
        if (wasPlaying && gameState == GameState::GameOver) {
            endedBy = faultOf(lastHurt, togetherAhead || clusterApproached);
            if (endedBy != Lesson::Count) dueAgain |= bit(endedBy);
        }
        wasPlaying = false;
        showing = false;
        return;
    }
    wasPlaying = true;
    togetherAhead = clusterAhead(togetherEnd);

    const uint32_t done = doneNow(dt, before);
    extras.lessonsLearnt |= done;
    dueAgain &= ~done;  // done again: learnt anew
    if (!extras.hints) {
        showing = false;
        return;
    }
    const uint32_t wanted = ~extras.lessonsLearnt | dueAgain;
    waiting |= applying() & wanted & ~shownInGame;

    if (showing) {
        shownFor += dt;
        actedOn = actedOn || (done & bit(shown));
        const bool read = shownFor >= readSeconds;
        if (read && actedOn) shownFor = std::max(shownFor, lineSeconds - fadeSeconds);  // fades out now
        if (shownFor >= lineSeconds) {
            extras.lessonsTaught |= bit(shown);
            shownInGame |= bit(shown);
            dueAgain &= ~bit(shown);
            waiting &= ~bit(shown);
            showing = false;
        } else {
            // A danger that comes up takes the line from a lesson already read, which waits.
            const bool moreUrgentWaits = mostUrgent(waiting | bit(shown)) != shown;
            if (!(read && moreUrgentWaits)) return;
            showing = false;
        }
    }
    const Lesson next = mostUrgent(waiting & wanted);
    if (next == Lesson::Count) return;
    showing = true;
    shown = next;
    shownFor = 0.0f;
    actedOn = false;
}

bool lessonShowing(Lesson& lesson, float& opacity) {
    if (!showing || !extras.additions() || !extras.hints) return false;
    lesson = shown;
    const float in = shownFor / fadeSeconds;
    const float out = (lineSeconds - shownFor) / fadeSeconds;
    opacity = std::clamp(std::min(in, out), 0.0f, 1.0f);
    return true;
}

Lesson lessonOfTheEnd() { return gameState == GameState::GameOver ? endedBy : Lesson::Count; }

bool barriersCloseTogetherAhead() { return togetherAhead; }

// What is due again stays due: a new window after a lost game still teaches against its fault.
void forgetLessons() {
    startGame();
    wasPlaying = false;
    togetherAhead = false;
}
