// settings.h -- the player's switches (flow/extras.h) kept from one run to the next in a small text file
#pragma once

#include <string>

// Where the settings are kept: $XDG_CONFIG_HOME/tarvenna/settings, else ~/.config/tarvenna/settings;
// "" when neither names an absolute folder, and then nothing is kept.
std::string settingsPath();

// main(), once, before the game starts: the file at path into extras. A missing, unreadable or
// damaged file leaves the defaults and says so in one line on stderr. Remembers path for
// saveSettings; "" reads nothing and keeps nothing.
void loadSettings(const std::string& path);

// main(), after loadSettings, for --classic: the game as designed for this run only. The file
// keeps the classic it had.
void classicForThisRun();

// The loop, when a switch has changed (never once a frame): extras into the remembered file,
// atomically. Does nothing before loadSettings named a path. A file that cannot be written is
// said once on stderr, and the game goes on.
void saveSettings();
