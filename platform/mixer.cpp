// mixer.cpp -- voices started and stolen, summed in chunks, limited softly into 16 bits
#include "platform/mixer.h"

#include <cmath>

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
        for (int i = 0; i < count; i++) out[done + i] = limited(sum[i]);
    }
}

void Mixer::setMuted(bool muted) {
    muted_ = muted;
    if (!muted) return;
    for (Voice& voice : voices_) voice = {};
}

int Mixer::playing() const {
    int busy = 0;
    for (const Voice& voice : voices_) busy += voice.samples != nullptr;
    return busy;
}
