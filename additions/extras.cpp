// extras.cpp -- the switches of the additions, and the settings that keep them
#include "additions/extras.h"

#include <iterator>

// Defines the one settings record and proves at compile time that the tables describing it agree
// with each other and with its defaults. The defaults check and the run-time comparison both walk
// settingsList and reach fields through each row's member pointer. A field without a row is
// therefore noticed by neither.
Extras extras;

static_assert(std::size(startModeNames) == std::size_t(StartMode::Count), "a name for every way to start");
static_assert(std::size(gameSpeedNames) == std::size(gameSpeeds), "a name for every speed");
// Classic runs at entry 0, and a fresh record's index is 0 too, so reordering the table would
// change both paces.
static_assert(gameSpeeds[0] == 100, "the first speed is the design's");

// Each speed's name is its percent, as the file and the documents give it.
static constexpr bool speedNamesSpellTheSpeeds() {
    for (int i = 0; i < gameSpeedKinds; i++) {
        int value = 0;
        // Builds the number digit by digit: "90" gives 9, then 9 * 10 + 0 = 90.
        for (const char* c = gameSpeedNames[i]; *c != '\0'; c++) value = value * 10 + (*c - '0');
        if (value != gameSpeeds[i]) return false;
    }
    return true;
}
static_assert(speedNamesSpellTheSpeeds(), "gameSpeedNames spell gameSpeeds");

// The list's defaults are the record's own.
static constexpr bool defaultsAgree() {
    const Extras fresh;
    for (const Setting& setting : settingsList) {
        // Follow only the member pointer that matches the kind; a row leaves the others null.
        switch (setting.kind) {
        case SettingKind::OnOff:
            if (fresh.*setting.onOff != setting.onByDefault) return false;
            break;
        case SettingKind::Lessons:
            if (fresh.*setting.lessons != 0) return false;
            break;
        case SettingKind::Choice:
            // A row that omits choiceCount has 0 and fails here.
            if (fresh.*setting.choice != 0 || setting.choiceCount < 2) return false;
            break;
        }
    }
    return true;
}
static_assert(defaultsAgree(), "settingsList gives the defaults Extras starts with");

bool sameSettings(const Extras& a, const Extras& b) {
    for (const Setting& setting : settingsList) {
        switch (setting.kind) {
        case SettingKind::OnOff:
            if (a.*setting.onOff != b.*setting.onOff) return false;
            break;
        case SettingKind::Lessons:
            if (a.*setting.lessons != b.*setting.lessons) return false;
            break;
        case SettingKind::Choice:
            if (a.*setting.choice != b.*setting.choice) return false;
            break;
        }
    }
    return true;
}
