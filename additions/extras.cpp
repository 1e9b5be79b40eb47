// extras.cpp -- the switches of the additions, and the settings that keep them
#include "additions/extras.h"

Extras extras;

// The list's defaults are the record's own.
static constexpr bool defaultsAgree() {
    const Extras fresh;
    for (const Setting& setting : settingsList) {
        if (setting.kind == SettingKind::OnOff && fresh.*setting.onOff != setting.onByDefault) return false;
        if (setting.kind == SettingKind::Lessons && fresh.lessonsTaught != 0) return false;
    }
    return true;
}
static_assert(defaultsAgree(), "settingsList gives the defaults Extras starts with");

bool sameSettings(const Extras& a, const Extras& b) {
    for (const Setting& setting : settingsList) {
        if (setting.kind == SettingKind::OnOff && a.*setting.onOff != b.*setting.onOff) return false;
        if (setting.kind == SettingKind::Lessons && a.lessonsTaught != b.lessonsTaught) return false;
    }
    return true;
}
