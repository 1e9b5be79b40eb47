// sound.cpp -- a pass's reported sounds as clips, each once
#include "app/sound.h"

int clipsOfPass(const SoundQueue& reported, SoundClip* clips) {
    bool taken[soundKinds] = {};
    int count = 0;
    for (int i = 0; i < reported.count(); i++) {
        const Sound sound = reported.at(i);
        if (taken[int(sound)]) continue;
        taken[int(sound)] = true;
        clips[count++] = soundEffect(sound);
    }
    return count;
}
