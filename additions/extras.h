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

// What the settings file keeps, one row a setting: its key there, its kind and its default.
// Reading, writing and comparing the settings all go by this list, and the README and the manual
// are checked against it (tests/settings_list_test.py): a new setting is one row here.
enum class SettingKind : uint8_t {
    OnOff,    // a switch, "on" or "off"
    Lessons,  // the lessons taught, by their names in lessonNames
};
struct Setting {
    const char* key;
    SettingKind kind;
    bool Extras::*onOff;  // an OnOff's switch; nullptr for the lessons
    bool onByDefault;
};
inline constexpr Setting settingsList[] = {
    {"sound", SettingKind::OnOff, &Extras::sound, true},
    {"music", SettingKind::OnOff, &Extras::music, true},
    {"hints", SettingKind::OnOff, &Extras::hints, true},
    {"pause-on-focus-loss", SettingKind::OnOff, &Extras::pauseOnFocusLoss, true},
    {"classic", SettingKind::OnOff, &Extras::classic, false},
    {"lessons-taught", SettingKind::Lessons, nullptr, false},
};

// Whether the file would hold the same for both.
bool sameSettings(const Extras& a, const Extras& b);
