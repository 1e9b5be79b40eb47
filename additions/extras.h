// extras.h -- what the game adds beside its design, each with its switch
//
// None of it changes a rule or a random draw: the additions only look at the world and add to the
// picture and the sound, and a gentler game speed runs the same rules on a slower clock. Classic
// turns every one of them off at once, so that the game then looks, sounds and runs exactly as it
// was first made (silent, with the bare HUD, at the design's pace).
#pragma once

#include <cstdint>

// The lessons of a newcomer's games. Each is shown when it applies until the player has done
// what it says; one whose fault ended a game comes again in the next.
enum class Lesson : uint8_t {
    Collect,  // fly right over an orb to take it
    Throw,    // a throw carries the craft's own speed
    Stroke,   // W is a stroke, given again as the craft starts to fall
    Barrier,  // Barriers cost health and push back: let go of the key
    Shooter,  // Stalkers, Spinners and Hoppers shoot
    Hopper,   // a Hopper's shot knocks the chain loose
    Cluster,  // Barriers in a stair or a cluster: go around them, above or below
    Count,    // not a lesson: how many there are
};
constexpr int lessonKinds = int(Lesson::Count);

// The names the settings file keeps them under, in the order above.
inline constexpr const char* lessonNames[lessonKinds] = {"collect", "throw",  "stroke", "barrier",
                                                         "shooter", "hopper", "cluster"};

// How the first window opens when the command line does not say.
enum class StartMode : uint8_t {
    Ask,         // the question, as designed
    Window,      // straight into a window
    FullScreen,  // straight into full screen
    Count,
};
inline constexpr const char* startModeNames[] = {"ask", "window", "full-screen"};

// The paces the game can run at, in percent of the design's, the design's first: the rules run
// unchanged on a clock that slows every timing alike.
inline constexpr int gameSpeeds[] = {100, 90, 80, 70, 60, 50};
inline constexpr const char* gameSpeedNames[] = {"100", "90", "80", "70", "60", "50"};
constexpr int gameSpeedKinds = int(sizeof gameSpeeds / sizeof gameSpeeds[0]);

struct Extras {
    bool sound = true;             // the effects; N switches it in every state
    bool music = true;             // the tune under them; U switches it
    bool hints = true;             // the lessons in play, until each is learnt
    bool pauseOnFocusLoss = true;  // play pauses when the window loses the keyboard
    bool classic = false;          // none of the additions: the game exactly as designed
    uint32_t lessonsTaught = 0;    // bit int(Lesson) set once that lesson was shown
    uint32_t lessonsLearnt = 0;    // ... once the player did what it says
    uint8_t startMode = 0;         // a StartMode
    uint8_t gameSpeed = 0;         // an index into gameSpeeds

    bool additions() const { return !classic; }
    bool taught(Lesson lesson) const { return lessonsTaught >> int(lesson) & 1u; }
    bool learnt(Lesson lesson) const { return lessonsLearnt >> int(lesson) & 1u; }
    StartMode start() const { return StartMode(startMode); }
    // The pace the rules' clock runs at: the design's in classic.
    int speedPercent() const { return classic ? gameSpeeds[0] : gameSpeeds[gameSpeed]; }
};

extern Extras extras;  // the defaults until main() reads the settings; lives for the whole run

// What the settings file keeps, one row a setting: its key there, its kind and its default.
// Reading, writing and comparing the settings all go by this list, and the README and the manual
// are checked against it (tests/settings_list_test.py): a new setting is one row here.
enum class SettingKind : uint8_t {
    OnOff,    // a switch, "on" or "off"
    Lessons,  // a set of lessons, by their names in lessonNames
    Choice,   // one of a few names; the first is the default
};
struct Setting {
    const char* key;
    SettingKind kind;
    bool Extras::*onOff = nullptr;         // an OnOff's switch ...
    bool onByDefault = false;              // ... and its default
    uint32_t Extras::*lessons = nullptr;   // a Lessons' set, none by default
    uint8_t Extras::*choice = nullptr;     // a Choice's index into ...
    const char* const* choices = nullptr;  // ... its names
    int choiceCount = 0;
};
inline constexpr Setting settingsList[] = {
    {.key = "sound", .kind = SettingKind::OnOff, .onOff = &Extras::sound, .onByDefault = true},
    {.key = "music", .kind = SettingKind::OnOff, .onOff = &Extras::music, .onByDefault = true},
    {.key = "hints", .kind = SettingKind::OnOff, .onOff = &Extras::hints, .onByDefault = true},
    {.key = "pause-on-focus-loss", .kind = SettingKind::OnOff, .onOff = &Extras::pauseOnFocusLoss, .onByDefault = true},
    {.key = "classic", .kind = SettingKind::OnOff, .onOff = &Extras::classic, .onByDefault = false},
    {.key = "start", .kind = SettingKind::Choice, .choice = &Extras::startMode, .choices = startModeNames,
     .choiceCount = int(StartMode::Count)},
    {.key = "game-speed", .kind = SettingKind::Choice, .choice = &Extras::gameSpeed, .choices = gameSpeedNames,
     .choiceCount = gameSpeedKinds},
    {.key = "lessons-taught", .kind = SettingKind::Lessons, .lessons = &Extras::lessonsTaught},
    {.key = "lessons-learnt", .kind = SettingKind::Lessons, .lessons = &Extras::lessonsLearnt},
};

// Whether the file would hold the same for both.
bool sameSettings(const Extras& a, const Extras& b);
