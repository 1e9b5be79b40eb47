// lessons.cpp -- when each lesson applies, and the one line on show
#include "additions/lessons.h"

#include <algorithm>
#include <iterator>

#include "flow/states.h"
#include "game/player.h"
#include "game/sounds.h"
#include "game/virus.h"
#include "world/level.h"

constexpr float lineSeconds = 6.0f;       // a line stays this long unless the player acts on it
constexpr float readSeconds = 2.5f;       // ... and at least this long, to be read
constexpr float fadeSeconds = 0.3f;
constexpr float fallingSpeed = -60.0f;    // units per second down: the craft is plainly falling

// When two wait, the danger on screen comes first.
constexpr Lesson urgency[] = {Lesson::Cluster, Lesson::Barrier, Lesson::Shooter, Lesson::Hopper,
                              Lesson::Stroke,  Lesson::Collect, Lesson::Throw};
static_assert(std::size(urgency) == lessonKinds, "every lesson has its place");

static uint32_t waiting = 0;  // bit int(Lesson): it applied and has not been shown to its end
static bool showing = false;
static Lesson shown = Lesson::Collect;
static float shownFor = 0.0f;  // seconds
static bool actedOn = false;   // the player did what the line teaches

static uint32_t bit(Lesson lesson) { return 1u << int(lesson); }

static bool reported(Sound sound) {
    for (int i = 0; i < reportedSounds.count(); i++)
        if (reportedSounds.at(i) == sound) return true;
    return false;
}

static bool barrierAwake() {
    for (int i = 0; i < currentLevel.virusCount; i++) {
        const Virus& virus = currentLevel.virusAt(i);
        if (virus.kind == VirusKind::Barrier && virus.isActive()) return true;
    }
    return false;
}

// What applies after this step.
static uint32_t applying() {
    uint32_t now = 0;
    if (player.vy < fallingSpeed) now |= bit(Lesson::Stroke);
    if (player.headOrb == noOrb) now |= bit(Lesson::Collect);
    else now |= bit(Lesson::Throw);
    if (barrierAwake()) now |= bit(Lesson::Barrier);
    const bool hopperFired = reported(Sound::HopperFired);
    if (hopperFired || reported(Sound::StalkerFired) || reported(Sound::SpinnerFired)) now |= bit(Lesson::Shooter);
    if (hopperFired) now |= bit(Lesson::Hopper);
    return now;
}

static bool doneBy(Lesson lesson) {
    switch (lesson) {
    case Lesson::Collect: return reported(Sound::OrbPickedUp);
    case Lesson::Throw: return reported(Sound::OrbThrown);
    default: return false;
    }
}

static Lesson mostUrgent(uint32_t lessons) {
    for (Lesson lesson : urgency)
        if (lessons & bit(lesson)) return lesson;
    return Lesson::Count;
}

void watchLessons(float dt) {
    if (!extras.additions() || !extras.hints) return;
    // What applied in one game says nothing of the next: only what was taught is kept.
    if (gameState != GameState::Playing) {
        forgetLessons();
        return;
    }
    waiting |= applying() & ~extras.lessonsTaught;

    if (showing) {
        shownFor += dt;
        actedOn = actedOn || doneBy(shown);
        const bool read = shownFor >= readSeconds;
        if (read && actedOn) shownFor = std::max(shownFor, lineSeconds - fadeSeconds);  // fades out now
        if (shownFor >= lineSeconds) {
            extras.lessonsTaught |= bit(shown);
            waiting &= ~bit(shown);
            showing = false;
        } else {
            // A danger that comes up takes the line from a lesson already read, which waits.
            const bool moreUrgentWaits = mostUrgent(waiting | bit(shown)) != shown;
            if (!(read && moreUrgentWaits)) return;
            showing = false;
        }
    }
    const Lesson next = mostUrgent(waiting);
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

void forgetLessons() {
    waiting = 0;
    showing = false;
    shownFor = 0.0f;
}
