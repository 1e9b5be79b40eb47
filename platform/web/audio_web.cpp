// audio_web.cpp -- the sound effects in a browser: the game's mixer, fed to Web Audio through an AudioWorklet
//
// There is no thread beside the game's here, so the game's thread mixes: at every pass it sums
// as many frames as the audio clock has moved on, plus a little ahead, and posts them to a
// worklet that plays them in order. The browser starts sound only after a key or a click (the
// page's Play): until the page has one, the game is silent, as it is natively without a device.
#include <emscripten.h>

#include <cstdint>

#include "platform/mixer.h"
#include "platform/web/platform_web.h"

namespace {

// Ahead of the audio clock by this much: more than two frames of play, so that a frame that
// comes late does not starve the worklet, and short enough that a sound follows its cause.
constexpr int leadFrames = soundRate * 60 / 1000;
constexpr int mixRoom = soundRate / 4;  // the most mixed at once: after a stall the rest is let go

Mixer mixer;
int16_t mixed[mixRoom];
SoundClip music;           // the tune asked for, kept here for the mixer, which plays it by reference
bool soundStarted = false;  // the worklet plays: what the mixer sums is heard

}  // namespace

// The worklet is built from its own text, so that the page needs no file beside the game's.
// The page's Play is the gesture the browser asks for before it lets sound start, and the game
// asks for its sound just after: the context is made at once then. A page without Play waits
// for the first key or tap, and a context the browser still holds suspended (some do, outside
// the gesture itself) resumes at the next one.
EM_JS(void, openAudioOnFirstGesture, (int rate), {
    if (Module.tarvennaSound) return;
    const sound = Module.tarvennaSound = {context: null, node: null, sent: 0, on: true, loudest: 0, posted: 0};
    const worklet = "class TarvennaMixed extends AudioWorkletProcessor {" +
        "constructor() { super(); this.queue = []; this.at = 0;" +
        "  this.port.onmessage = (message) => this.queue.push(message.data); }" +
        "process(inputs, outputs) { const out = outputs[0][0]; let i = 0;" +
        "  while (i < out.length && this.queue.length) { const chunk = this.queue[0];" +
        "    const take = Math.min(out.length - i, chunk.length - this.at);" +
        "    out.set(chunk.subarray(this.at, this.at + take), i); i += take; this.at += take;" +
        "    if (this.at >= chunk.length) { this.queue.shift(); this.at = 0; } }" +
        "  out.fill(0, i); return true; } }" +
        "registerProcessor('tarvenna-mixed', TarvennaMixed);";
    // A touch gives the page its gesture when it lifts, as the HTML standard has it, not when it
    // lands: where a browser keeps to that, a tap's press alone starts nothing.
    const gestures = ["keydown", "pointerdown", "pointerup"];
    function listen(handler, on) {
        for (const type of gestures) {
            if (on) window.addEventListener(type, handler, true);
            else window.removeEventListener(type, handler, true);
        }
    }
    function resume() {
        if (sound.context.state === "suspended") sound.context.resume().catch(function() {});
        else listen(resume, false);
    }
    function open() {
        listen(open, false);
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) return;
        const context = new Context({sampleRate: rate});
        if (!context.audioWorklet) return;  // not a secure page: no worklets, no sound
        sound.context = context;
        if (context.state === "suspended") listen(resume, true);
        const url = URL.createObjectURL(new Blob([worklet], {type: "text/javascript"}));
        context.audioWorklet.addModule(url).then(function() {
            const node = new AudioWorkletNode(context, "tarvenna-mixed", {numberOfInputs: 0, outputChannelCount: [1]});
            node.connect(context.destination);
            sound.node = node;
            sound.sent = 0;
        }).catch(function() {});
    }
    const gestured = Module.tarvennaPlayed || (navigator.userActivation && navigator.userActivation.hasBeenActive);
    if (gestured) open();
    else listen(open, true);
});

// How many frames to mix now: up to the lead ahead of the audio clock. Time the worklet played
// with nothing queued (a hidden tab sleeps) is skipped, not made up.
EM_JS(int, framesToMix, (int rate, int lead, int room), {
    const sound = Module.tarvennaSound;
    if (!sound || !sound.node) return -1;
    const now = Math.round(sound.context.currentTime * rate);
    if (sound.sent < now) sound.sent = now;
    return Math.max(0, Math.min(room, now + lead - sound.sent));
});

EM_JS(void, postMixed, (const int16_t* samples, int frames), {
    const sound = Module.tarvennaSound;
    const chunk = new Float32Array(frames);
    const from = HEAP16.subarray(samples >> 1, (samples >> 1) + frames);
    let loudest = sound.loudest;
    for (let i = 0; i < frames; i++) {
        chunk[i] = from[i] / 32768;
        loudest = Math.max(loudest, Math.abs(from[i]));
    }
    sound.loudest = loudest;  // for a look from outside: the loudest sample since it was last cleared
    sound.sent += frames;
    sound.posted += frames;
    sound.node.port.postMessage(chunk, [chunk.buffer]);
});

EM_JS(void, noteSoundOn, (int on), {
    if (Module.tarvennaSound) Module.tarvennaSound.on = on != 0;
});

void WebPlatform::startSound() { openAudioOnFirstGesture(soundRate); }

void WebPlatform::playClips(const SoundClip* clips, int count) {
    const int frames = framesToMix(soundRate, leadFrames, mixRoom);
    if (frames < 0) return;  // no sound yet, or none at all: silence, and the clips are not kept
    if (!soundStarted) {
        soundStarted = true;
        mixer.playMusic(&music);  // asked for before there was sound: it begins now
    }
    for (int i = 0; i < count; i++) mixer.start(clips[i]);
    if (frames == 0) return;
    mixer.mix(mixed, frames);
    postMixed(mixed, frames);
}

void WebPlatform::playMusic(const SoundClip* clip) {
    music = clip ? *clip : SoundClip{};
    if (soundStarted) mixer.playMusic(&music);
}

void WebPlatform::setSoundOn(bool on) {
    mixer.setMuted(!on);
    noteSoundOn(on ? 1 : 0);
}
