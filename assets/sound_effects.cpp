// sound_effects.cpp -- the notes of every effect, and the synthesis that turns them into samples
#include "assets/sound_effects.h"

#include <cmath>
#include <cstdlib>

#include "assets/synthesis.h"

namespace {

// ---- levels: the peak of one note, as a share of full scale ----

constexpr float eventLevel = 0.24f;  // something the player did or suffered
constexpr float shotLevel = 0.06f;   // a virus fired: a Spinner does so three times a second
constexpr float tuneLevel = 0.18f;   // each note of the level's and the game's tunes
constexpr float chordLevel = 0.1f;   // each of three notes held together
constexpr float tickLevel = 0.15f;   // a key on a screen
constexpr float warningLevel = 0.09f;  // low health, over and over: heard, never nagging

// ---- the noise's colour: the share of each new sample a one-pole low-pass lets through ----

constexpr float hissColour = 0.35f;    // takes the hiss off
constexpr float airColour = 0.85f;     // bright air over a success
constexpr float crunchColour = 0.06f;  // only the low rumble: the crunch of a hurt

// ---- pitches, equal temperament ----

constexpr float noteC3 = 130.81f;
constexpr float noteC4 = 261.63f;
constexpr float noteE4 = 329.63f;
constexpr float noteG4 = 392.0f;
constexpr float noteC5 = 523.25f;
constexpr float noteE5 = 659.26f;
constexpr float noteG5 = 783.99f;
constexpr float noteC6 = 1046.5f;
constexpr float noteE6 = 1318.51f;
constexpr float noteG6 = 1567.98f;
constexpr float pingLift = 1.01f;      // a strike's ping lifts a little as it rings
constexpr float bellPartial = 2.76f;   // a struck bar's first overtone over its fundamental
constexpr float tuneSag = 0.985f;   // a tune's note sinks this much over its length, to sound played
constexpr float lastSag = 0.9f;     // the game-over tune's last note sinks further

enum class Wave : uint8_t { Sine, Triangle };

struct Note {
    Sound sound;
    float start;   // seconds into the effect
    float length;  // seconds
    float fromHz;  // pitch at the start, gliding at an even musical rate ...
    float toHz;    // ... to this at the end
    Wave wave;
    float level;   // peak
    float decay;   // seconds in which the note falls to 1/e of its peak
    float noise;   // share of the level that is noise instead of tone
    float drive = 0.0f;          // 0: clean; above, the tone is overdriven that hard: a hurt's buzz
    float noiseColour = hissColour;  // how much of the noise's top the low-pass keeps: low is a dull crunch
};

using enum Wave;
constexpr Note notes[] = {
    // sound                  start  length from    to      wave      level             decay  noise
    {Sound::OrbPickedUp,      0.0f,  0.07f, 880.0f, 1320.0f, Sine,     eventLevel,        0.05f, 0.0f},
    {Sound::OrbPickedUp,      0.05f, 0.11f, 1320.0f, 1760.0f, Sine,    eventLevel * 0.8f, 0.06f, 0.0f},
    // A success is bright and goes up or rings: a throw chirps upward, a strike pings, a virus
    // destroyed pops into a rising chime.
    {Sound::OrbThrown,        0.0f,  0.13f, 600.0f, 2000.0f, Triangle, eventLevel * 0.8f, 0.09f, 0.15f, 0.0f, airColour},
    {Sound::OrbThrown,        0.02f, 0.11f, 1200.0f, 4000.0f, Sine,    eventLevel * 0.3f, 0.06f, 0.0f},
    {Sound::OrbStruck,        0.0f,  0.2f,  noteE6, noteE6 * pingLift, Sine, eventLevel * 0.8f, 0.06f, 0.06f, 0.0f, airColour},
    {Sound::OrbStruck,        0.0f,  0.1f,  noteE6 * bellPartial, noteE6 * bellPartial, Sine, eventLevel * 0.25f, 0.05f, 0.0f},
    {Sound::OrbStruck,        0.0f,  0.1f,  noteE5, noteE5, Triangle,  eventLevel * 0.35f, 0.03f, 0.0f},
    {Sound::VirusDestroyed,   0.0f,  0.04f, 300.0f, 900.0f,  Sine,     eventLevel * 0.6f, 0.02f, 0.0f},
    {Sound::VirusDestroyed,   0.03f, 0.16f, noteG5, noteG5,  Sine,     eventLevel * 0.8f, 0.07f, 0.0f},
    {Sound::VirusDestroyed,   0.1f,  0.16f, noteC6, noteC6,  Sine,     eventLevel * 0.8f, 0.07f, 0.0f},
    {Sound::VirusDestroyed,   0.17f, 0.4f,  noteG6, noteG6,  Sine,     eventLevel * 0.9f, 0.14f, 0.0f},
    {Sound::VirusDestroyed,   0.17f, 0.25f, noteG6 * 2.0f, noteG6 * 2.0f, Sine, eventLevel * 0.15f, 0.07f, 0.0f},
    // A hurt is low, dull, overdriven and falls: a touch is a thud with a crunch, a shot a zap
    // that buzzes down into a thud.
    {Sound::CraftTouched,     0.0f,  0.24f, 150.0f, 45.0f,   Sine,     eventLevel,        0.09f, 0.0f, 5.0f},
    {Sound::CraftTouched,     0.0f,  0.12f, 90.0f,  60.0f,   Triangle, eventLevel * 0.7f, 0.05f, 0.7f, 3.0f, crunchColour},
    {Sound::CraftShot,        0.0f,  0.2f,  380.0f, 70.0f,   Triangle, eventLevel * 0.75f, 0.08f, 0.2f, 6.0f, crunchColour},
    {Sound::CraftShot,        0.02f, 0.18f, 110.0f, 50.0f,   Sine,     eventLevel * 0.8f, 0.07f, 0.0f, 4.0f},
    {Sound::StalkerFired,     0.0f,  0.09f, 1100.0f, 700.0f, Triangle, shotLevel,         0.04f, 0.1f},
    {Sound::SpinnerFired,     0.0f,  0.06f, 1500.0f, 1300.0f, Sine,    shotLevel * 0.8f,  0.025f, 0.0f},
    {Sound::HopperFired,      0.0f,  0.1f,  500.0f, 800.0f,  Sine,     shotLevel,         0.05f, 0.0f},
    {Sound::ChainDropped,     0.0f,  0.12f, noteE5, noteE5 * tuneSag, Triangle, eventLevel * 0.8f, 0.07f, 0.15f},
    {Sound::ChainDropped,     0.09f, 0.12f, noteC5, noteC5 * tuneSag, Triangle, eventLevel * 0.8f, 0.07f, 0.15f},
    {Sound::ChainDropped,     0.18f, 0.16f, noteG4, noteG4 * tuneSag, Triangle, eventLevel * 0.8f, 0.08f, 0.15f},
    {Sound::LevelCompleted,   0.0f,  0.2f,  noteC5, noteC5 * tuneSag, Sine,  tuneLevel,  0.12f, 0.0f},
    {Sound::LevelCompleted,   0.12f, 0.2f,  noteE5, noteE5 * tuneSag, Sine,  tuneLevel,  0.12f, 0.0f},
    {Sound::LevelCompleted,   0.24f, 0.2f,  noteG5, noteG5 * tuneSag, Sine,  tuneLevel,  0.12f, 0.0f},
    {Sound::LevelCompleted,   0.36f, 0.7f,  noteC6, noteC6 * tuneSag, Sine,  tuneLevel,  0.3f,  0.0f},
    {Sound::GameOver,         0.0f,  0.3f,  noteG4, noteG4 * tuneSag, Triangle, tuneLevel, 0.18f, 0.0f},
    {Sound::GameOver,         0.22f, 0.3f,  noteE4, noteE4 * tuneSag, Triangle, tuneLevel, 0.18f, 0.0f},
    {Sound::GameOver,         0.44f, 0.3f,  noteC4, noteC4 * tuneSag, Triangle, tuneLevel, 0.18f, 0.0f},
    {Sound::GameOver,         0.66f, 0.6f,  noteC3, noteC3 * lastSag, Triangle, tuneLevel, 0.3f,  0.0f},
    {Sound::GameCompleted,    0.0f,  0.18f, noteC5, noteC5 * tuneSag, Sine,  tuneLevel,  0.1f,  0.0f},
    {Sound::GameCompleted,    0.1f,  0.18f, noteE5, noteE5 * tuneSag, Sine,  tuneLevel,  0.1f,  0.0f},
    {Sound::GameCompleted,    0.2f,  0.18f, noteG5, noteG5 * tuneSag, Sine,  tuneLevel,  0.1f,  0.0f},
    {Sound::GameCompleted,    0.3f,  0.18f, noteC6, noteC6 * tuneSag, Sine,  tuneLevel,  0.1f,  0.0f},
    {Sound::GameCompleted,    0.45f, 0.9f,  noteC6, noteC6 * tuneSag, Sine,  chordLevel, 0.4f,  0.0f},
    {Sound::GameCompleted,    0.45f, 0.9f,  noteE6, noteE6 * tuneSag, Sine,  chordLevel, 0.4f,  0.0f},
    {Sound::GameCompleted,    0.45f, 0.9f,  noteG6, noteG6 * tuneSag, Sine,  chordLevel, 0.4f,  0.0f},
    {Sound::ScreenKey,        0.0f,  0.05f, 1200.0f, 1000.0f, Sine,    tickLevel,         0.02f, 0.0f},
    // A soft, low heartbeat, lub-dub, that bears repeating every second.
    {Sound::LowHealth,        0.0f,  0.12f, 110.0f, 82.0f,   Triangle, warningLevel,        0.05f, 0.0f},
    {Sound::LowHealth,        0.18f, 0.14f, 92.0f,  69.0f,   Triangle, warningLevel * 0.8f, 0.06f, 0.0f},
    // Nothing to throw: a short dull knock, low and falling a little, quieter than a hurt.
    {Sound::NoOrb,            0.0f,  0.07f, 220.0f, 180.0f,  Triangle, tickLevel,         0.03f, 0.1f},
};

constexpr float attackSeconds = 0.003f;   // quick, but not the click of a sample that jumps
constexpr float releaseSeconds = 0.008f;  // every note fades to nothing at its end, for the same reason
constexpr uint32_t noiseSeed = 0x9E3779B9u;
constexpr float twoPi = 6.28318530718f;

constexpr int framesOf(float seconds) { return int(seconds * float(soundRate)); }

constexpr int lengthOf(Sound sound) {
    int length = 0;
    for (const Note& note : notes)
        if (note.sound == sound && framesOf(note.start) + framesOf(note.length) > length)
            length = framesOf(note.start) + framesOf(note.length);
    return length;
}

// A sound with no note would be silence that the game believes it plays.
static_assert([] {
    for (int i = 0; i < soundKinds; i++)
        if (lengthOf(Sound(i)) == 0) return false;
    return true;
}(), "every sound has at least one note");

constexpr int lengthAt(int i) { return lengthOf(Sound(i)); }
constexpr auto clipStarts = clipStartsOf<soundKinds>(lengthAt);
constexpr int longestClip = longestClipOf<soundKinds>(lengthAt);

int16_t storage[clipStarts[soundKinds]];
bool made = false;

float waveAt(Wave wave, float phase) {  // phase in cycles, 0 to 1; both waves start at 0 going up
    if (wave == Wave::Sine) return std::sin(twoPi * phase);
    float quarter = phase + 0.25f;
    quarter -= std::floor(quarter);
    return 1.0f - 4.0f * std::fabs(quarter - 0.5f);
}

// Overdriven into a soft square and back to the same peak: the odd harmonics of a buzz.
float driven(float tone, float drive) {
    if (drive <= 0.0f) return tone;
    return std::tanh(drive * tone) / std::tanh(drive);
}

float envelopeAt(float t, float length, float decay) {
    if (t < attackSeconds) return t / attackSeconds;
    float level = std::exp(-(t - attackSeconds) / decay);
    float left = length - t;
    if (left < releaseSeconds) level *= left / releaseSeconds;
    return level;
}

void addNote(const Note& note, int index, float* out) {
    const int first = framesOf(note.start);
    const int frames = framesOf(note.length);
    // An even glide in pitch: the frequency is multiplied by the same ratio every frame.
    const double glide = std::pow(double(note.toHz) / double(note.fromHz), 1.0 / double(frames));
    double hz = note.fromHz;
    double phase = 0.0;
    SoundNoise noise(noiseSeed + uint32_t(index));
    float smoothed = 0.0f;
    for (int i = 0; i < frames; i++) {
        const float t = float(i) / float(soundRate);
        smoothed += note.noiseColour * (noise.next() - smoothed);
        const float tone = driven(waveAt(note.wave, float(phase)), note.drive);
        out[first + i] += note.level * envelopeAt(t, note.length, note.decay) *
                          ((1.0f - note.noise) * tone + note.noise * smoothed);
        phase += hz / double(soundRate);
        phase -= std::floor(phase);
        hz *= glide;
    }
}

// One clip into out, its notes added up in summed (room for longestClip) before they are rounded.
void synthesise(Sound sound, int16_t* out, float* summed) {
    const int length = lengthOf(sound);
    for (int i = 0; i < length; i++) summed[i] = 0.0f;
    for (int n = 0; n < int(sizeof notes / sizeof notes[0]); n++)
        if (notes[n].sound == sound) addNote(notes[n], n, summed);
    for (int i = 0; i < length; i++) {
        float sample = std::round(summed[i] * float(soundFullScale));
        if (sample > float(soundFullScale)) sample = float(soundFullScale);
        if (sample < -float(soundFullScale)) sample = -float(soundFullScale);
        out[i] = int16_t(sample);
    }
}

}  // namespace

int soundEffectLength(Sound sound) { return lengthOf(sound); }

// The sum is had while the clips are made, not kept all game long.
void synthesiseSoundEffect(Sound sound, int16_t* out) {
    float* summed = static_cast<float*>(std::malloc(size_t(longestClip) * sizeof(float)));
    if (!summed) std::abort();  // a test's or a tool's: no memory, no clip
    synthesise(sound, out, summed);
    std::free(summed);
}

// Without memory for the sum nothing is made, and a later call tries again.
void makeSoundEffects() {
    if (made) return;
    float* summed = static_cast<float*>(std::malloc(size_t(longestClip) * sizeof(float)));
    if (!summed) return;
    for (int i = 0; i < soundKinds; i++) synthesise(Sound(i), storage + clipStarts[i], summed);
    std::free(summed);
    made = true;
}

SoundClip soundEffect(Sound sound) {
    if (!made) return {};
    const int i = int(sound);
    return {storage + clipStarts[i], clipStarts[i + 1] - clipStarts[i]};
}
