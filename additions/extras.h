// extras.h -- what the game adds beside its design, each with its switch
//
// None of it changes a rule, a timing or a random draw: the additions only look at the world and
// add to the picture and the sound. Classic turns every one of them off at once, so that the game
// then looks and sounds exactly as it was first made (silent, with the bare HUD).
#pragma once

#include <cstdint>

// The lessons of a newcomer's first games, each taught once and then remembered.
enum class Lesson : uint8_t {
    Collect,  // fly right over an orb to take it
    Throw,    // a throw carries the craft's own speed
    Stroke,   // W is a stroke, given again as the craft starts to fall
    Barrier,  // Barriers cost health and push back: let go of the key
    Shooter,  // Stalkers, Spinners and Hoppers shoot
    Hopper,   // a Hopper's shot knocks the chain loose
    Count,    // not a lesson: how many there are
};
constexpr int lessonKinds = int(Lesson::Count);

// The names the settings file keeps them under, in the order above.
inline constexpr const char* lessonNames[lessonKinds] = {"collect", "throw", "stroke", "barrier", "shooter", "hopper"};

struct Extras {
    bool sound = true;             // the effects; N switches it in every state
    bool music = true;             // the tune under them; U switches it
    bool hints = true;             // the lessons in play, each until it has been taught
    bool pauseOnFocusLoss = true;  // play pauses when the window loses the keyboard
    bool classic = false;          // none of the additions: the game exactly as designed
    uint32_t lessonsTaught = 0;    // bit int(Lesson) set once that lesson was shown

    bool additions() const { return !classic; }
    bool taught(Lesson lesson) const { return lessonsTaught >> int(lesson) & 1u; }
};

extern Extras extras;  // the defaults until main() reads the settings; lives for the whole run
