// mixer.cpp -- voices started and stolen, a tune looped under them, summed in chunks, limited softly into 16 bits
#include "platform/mixer.h"

#include <cmath>
#include <initializer_list>

// The music's share as a fraction of 1 << musicShareBits, so that the loop is added in integers.
constexpr int musicShareBits = 15;
constexpr int32_t musicGain = int32_t(Mixer::musicShare * float(1 << musicShareBits));

// The sum of the chunk's voices, as a share of full scale, into a sample that cannot wrap.
static int16_t limited(int32_t sum) {
    const float x = float(sum) / float(soundFullScale);
    const float size = std::fabs(x);
    if (size <= Mixer::limiterKnee) return int16_t(sum);
    // tanh leaves the knee with slope 1, so the bend is not heard as a corner.
    const float room = 1.0f - Mixer::limiterKnee;
    const float bent = Mixer::limiterKnee + room * std::tanh((size - Mixer::limiterKnee) / room);
    const float sample = std::fmin(std::round(bent * float(soundFullScale)), float(soundFullScale));
    return int16_t(x < 0.0f ? -sample : sample);
}

void Mixer::start(const SoundClip& clip) {
    if (muted_ || !clip.samples || clip.length <= 0) return;
    Voice* chosen = &voices_[0];
    for (Voice& voice : voices_) {
        if (!voice.samples) {
            chosen = &voice;
            break;
        }
        if (voice.length - voice.at < chosen->length - chosen->at) chosen = &voice;
    }
    *chosen = {clip.samples, clip.length, 0};
}

void Mixer::mix(int16_t* out, int frames) {
    framesMixed_ += frames;
    if (muted_) {
        for (int i = 0; i < frames; i++) out[i] = 0;
        return;
    }
    for (int done = 0; done < frames; done += chunkFrames) {
        const int count = frames - done < chunkFrames ? frames - done : chunkFrames;
        int32_t sum[chunkFrames] = {};
        for (Voice& voice : voices_) {
            if (!voice.samples) continue;
            const int left = voice.length - voice.at;
            const int take = left < count ? left : count;
            const int16_t* from = voice.samples + voice.at;
            for (int i = 0; i < take; i++) sum[i] += from[i];
            voice.at += take;
            if (voice.at >= voice.length) voice = {};
        }
        addMusic(sum, count);
        for (int i = 0; i < count; i++) out[done + i] = limited(sum[i]);
    }
}

// The tune asked for comes up to full level, the one it replaced goes down to nothing and away.
void Mixer::addMusic(int32_t* sum, int count) {
    for (Loop* loop : {&music_, &leaving_}) {
        if (!loop->samples) continue;
        const int toward = loop == &music_ ? 1 : -1;
        for (int i = 0; i < count; i++) {
            if (loop->level != musicFadeFrames || toward < 0) loop->level += toward;
            const int32_t gain = int32_t(int64_t(musicGain) * loop->level / musicFadeFrames);
            sum[i] += (int32_t(loop->samples[loop->at]) * gain) >> musicShareBits;
            if (++loop->at == loop->length) loop->at = 0;
            if (loop->level == 0) {  // faded out
                *loop = {};
                break;
            }
        }
    }
}

void Mixer::playMusic(const SoundClip* clip) {
    const bool none = !clip || !clip->samples || clip->length <= 0;
    if (none ? !music_.samples : clip->samples == music_.samples && clip->length == music_.length) return;
    // What plays fades out from the level it has reached; while muted, or before a frame of it
    // was heard, there is nothing to fade.
    leaving_ = muted_ || music_.level == 0 ? Loop{} : music_;
    music_ = none ? Loop{} : Loop{clip->samples, clip->length, 0, 0};
}

void Mixer::setMuted(bool muted) {
    if (muted == muted_) return;  // a switch set again, as a settings pass may, changes nothing
    muted_ = muted;
    music_.level = 0;  // comes back with a fade, from where it was held
    leaving_ = {};
    if (!muted) return;
    for (Voice& voice : voices_) voice = {};
}

int Mixer::playing() const {
    int busy = 0;
    for (const Voice& voice : voices_) busy += voice.samples != nullptr;
    return busy;
}
