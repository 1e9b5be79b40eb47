// settings.h -- the player's switches (additions/extras.h) kept from one run to the next in a small text file
#pragma once

#include <string>

// Where the settings are kept: $XDG_CONFIG_HOME/tarvenna/settings, else ~/.config/tarvenna/settings;
// "" when neither names an absolute folder, and then nothing is kept.
std::string settingsPath();

// main(), once, before the game starts: the file at path into extras, through any link. A missing,
// unreadable or damaged file leaves the defaults and says so in one line on stderr; one this run
// must leave alone (unreadable, not a file, or a link to anything but settings) also keeps the
// settings for this run only. Writes nothing, and removes only what killed writes left behind.
// Remembers path for saveSettings; "" reads nothing and keeps nothing. Classic (--classic) reads
// the file and then touches nothing, the leftovers of killed writes included: classicForThisRun.
void loadSettings(const std::string& path, bool classic = false);

// main(), after loadSettings, for --classic: the game as designed for this run only. The file is
// read but nothing is written: saveSettings does nothing from here on.
void classicForThisRun();

// Where games share the settings in a way the folder's lock cannot see (a browser's tabs share its
// storage), the host names what every write takes first and gives back last: take holds the other
// games off and brings the file in as they left it, give stores it and lets them go on. Either may
// wait. Unnamed, a write takes the folder's lock alone.
struct SharedSettings {
    void (*take)() = nullptr;
    void (*give)() = nullptr;
};
void shareSettings(const SharedSettings& through);

// The loop, when a switch has changed (never once a frame): this run's changes into the
// remembered file, atomically, over what it holds by then, so that another game's changes
// meanwhile are kept and the lessons of both joined. A damaged file is kept beside it first
// (settings.damaged, .damaged.1 ...), and said so. Does nothing before loadSettings named a path.
// A file that cannot be written is said once on stderr, and the game goes on.
void saveSettings();
