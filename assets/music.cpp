// music.cpp -- the sheets of both tunes, and the cheap synthesis that plays them into a loop
#include "assets/music.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assets/synthesis.h"
#include "platform/memory.h"

namespace {

// ---- the sheets ----

constexpr int stepsPerBar = 16;  // sixteenth notes
constexpr int barsPerTune = 8;
constexpr int chordNotes = 4;

enum class Wave : uint8_t { Sine, Triangle, Noise };

// How a part sounds: one row per part of a tune.
struct Instrument {
    Wave wave;
    float level;    // peak of one note, before the tune is levelled
    float attack;   // seconds to the peak
    float decay;    // seconds in which a struck note falls to 1/e; 0 holds it at the peak
    float release;  // seconds of fading after the note's steps, ringing on over the next
    float glide;    // the pitch at the note's end over the pitch at its start
    float detune;   // a second voice this much sharper beside each note: a pad's width
    float colour;   // noise: the share of each new sample its low-pass lets through
    bool bright;    // noise: only what the low-pass leaves out, a hat's hiss
};

struct Part {
    Instrument sound;
    // One bar, a character a step, played every bar: '.' rests, '-' holds the note before, and a
    // digit is a note: for the bass an interval over the bar's root (bassIntervals), for the
    // arpeggio one of the chord's notes (4 to 7: the same an octave up), for the drums and the
    // pad only "a note here".
    const char* steps;
};

constexpr int bassIntervals[] = {0, 7, 12, 10, 3, 5, 19, 24};  // root, fifth, octave, seventh, third, fourth, ...

struct Sheet {
    int stepFrames;  // one sixteenth: whole frames, so that the bars and the loop are exact
    int bassRoots[barsPerTune];  // MIDI note of each bar's bass
    int chords[barsPerTune][chordNotes];  // MIDI notes of each bar's pad, lowest first
    int arpeggioLift;  // semitones the arpeggio plays above the pad
    int echoSteps;     // the arpeggio's echo comes this many steps later ...
    float echoShare;   // ... this much quieter, and once more as much quieter again
    Part bass, pad, arpeggio, kick, hat, snare;
    float peak;  // the tune is levelled to this share of full scale
    uint32_t seed;  // its noise
};

using enum Wave;
//                                  wave      level  attack  decay  release glide  detune   colour bright
constexpr Instrument menuBass     = {Triangle, 0.3f,  0.02f,  0.9f,  0.3f,   1.0f,  0.0f,    0.0f,  false};
constexpr Instrument menuPad      = {Triangle, 0.12f, 0.9f,   0.0f,  1.2f,   1.0f,  0.004f,  0.0f,  false};
constexpr Instrument menuArpeggio = {Sine,     0.28f, 0.004f, 0.22f, 0.1f,   1.0f,  0.0f,    0.0f,  false};
constexpr Instrument menuKick     = {Sine,     0.45f, 0.004f, 0.14f, 0.05f,  0.35f, 0.0f,    0.0f,  false};
constexpr Instrument menuShaker   = {Noise,    0.05f, 0.01f,  0.04f, 0.02f,  1.0f,  0.0f,    0.5f,  true};
constexpr Instrument playBass     = {Triangle, 0.35f, 0.004f, 0.16f, 0.03f,  1.0f,  0.0f,    0.0f,  false};
constexpr Instrument playPad      = {Triangle, 0.08f, 0.25f,  0.0f,  0.4f,   1.0f,  0.003f,  0.0f,  false};
constexpr Instrument playArpeggio = {Sine,     0.18f, 0.003f, 0.07f, 0.03f,  1.0f,  0.0f,    0.0f,  false};
constexpr Instrument playKick     = {Sine,     0.6f,  0.003f, 0.1f,  0.04f,  0.3f,  0.0f,    0.0f,  false};
constexpr Instrument playHat      = {Noise,    0.09f, 0.002f, 0.025f, 0.015f, 1.0f, 0.0f,    0.6f,  true};
constexpr Instrument playSnare    = {Noise,    0.2f,  0.002f, 0.07f, 0.03f,  1.0f,  0.0f,    0.45f, false};

constexpr int frames15Over(int bpm) { return soundRate * 15 / bpm; }  // a sixteenth at that tempo
static_assert(soundRate * 15 % 84 == 0 && soundRate * 15 % 126 == 0, "the tempos give whole frames a step");

constexpr Sheet sheets[] = {
    // Menu: A minor, slow, a held pad under a gentle arpeggio, a soft beat once a bar.
    {frames15Over(84),
     {45, 41, 38, 40, 45, 41, 36, 40},
     {{57, 60, 64, 71}, {53, 57, 60, 64}, {50, 53, 57, 64}, {52, 57, 59, 64},
      {57, 60, 64, 71}, {53, 57, 60, 64}, {55, 59, 62, 64}, {52, 56, 59, 62}},
     12, 3, 0.4f,
     {menuBass,     "0-------------1-"},
     {menuPad,      "0---------------"},
     {menuArpeggio, "0..1..2..3..5.4."},
     {menuKick,     "0.........0....."},
     {menuShaker,   "....0.......0..0"},
     {menuShaker,   "................"},
     0.25f, 0x51A7E3C1u},
    // Play: E minor, a pulsing bass, four on the floor, hats on the off-beats, a running arpeggio.
    {frames15Over(126),
     {40, 40, 36, 38, 40, 40, 36, 35},
     {{52, 55, 59, 62}, {52, 55, 59, 62}, {48, 52, 55, 59}, {50, 54, 57, 62},
      {52, 55, 59, 62}, {52, 55, 59, 62}, {48, 52, 55, 59}, {47, 51, 54, 57}},
     12, 3, 0.3f,
     {playBass,     "0.00.02.0.00.21."},
     {playPad,      "0---------------"},
     {playArpeggio, "0246424602464246"},
     {playKick,     "0...0...0...0..."},
     {playHat,      "..0...0...0...00"},
     {playSnare,    "....0.......0..."},
     0.25f, 0x2B0F7D55u},
};
static_assert(sizeof sheets / sizeof sheets[0] == tuneKinds, "one sheet per tune");

// ---- the synthesis ----

constexpr int sineBits = 12;  // the sine is read from a table of 4096 points, without interpolation:
constexpr int sineSize = 1 << sineBits;  // for music this quiet, its error is far below hearing
constexpr double phaseRange = 4294967296.0;  // a voice's phase is a 32-bit fraction of a cycle
constexpr float twoPi = 6.28318530718f;
constexpr int midiA4 = 69;
constexpr float hzA4 = 440.0f;
constexpr int semitonesPerOctave = 12;
constexpr float kickHz = 110.0f;  // where a kick starts, before its glide takes it down

constexpr int lengthOf(Tune tune) { return sheets[int(tune)].stepFrames * stepsPerBar * barsPerTune; }

constexpr int lengthAt(int i) { return lengthOf(Tune(i)); }
constexpr auto tuneStarts = clipStartsOf<tuneKinds>(lengthAt);
constexpr int longestTune = longestClipOf<tuneKinds>(lengthAt);

int16_t storage[tuneStarts[tuneKinds]];
constexpr int mostRounds = 2;  // a test's: two rounds of a loop show its seam inside
// The notes of the tune being made added up, before they are levelled into samples: four bytes a
// frame, twice what the samples keep, so they are had for the one tune only and let go once it is
// levelled, rather than kept all game long. nullptr between tunes.
float* summed = nullptr;
float sineTable[sineSize];
bool made = false;

float hzOf(int midi) { return hzA4 * std::exp2(float(midi - midiA4) / float(semitonesPerOctave)); }

uint32_t phaseStepOf(float hz) { return uint32_t(double(hz) / double(soundRate) * phaseRange); }

// A note's loudness: a linear attack, then a decay that falls to 1/e in its time (or a hold), and
// a linear release after the note's steps, to 0 at its last frame. Worked out exactly every
// nodeFrames and drawn straight between: a frame-by-frame curve would be a chain of
// multiplications the compiler cannot spread over frames, and over 16 frames the curve of even
// the quickest decay is far too small to hear.
class Envelope {
public:
    static constexpr int nodeFrames = 16;

    Envelope(const Instrument& sound, int heldFrames)
        : attackFrames_(std::max(1, int(sound.attack * float(soundRate)))),
          held_(heldFrames),
          frames_(heldFrames + std::max(1, int(sound.release * float(soundRate)))),
          decayFrames_(sound.decay * float(soundRate)) {}

    int frames() const { return frames_; }
    // The loudness of the next count frames.
    void fill(float* level, int count) {
        for (int done = 0; done < count; done += nodeFrames) {
            const int span = std::min(nodeFrames, count - done);
            const float to = at(t_ + span);
            const float slope = (to - from_) / float(span);
            for (int i = 0; i < span; i++) level[done + i] = from_ + slope * float(i);
            from_ = to;
            t_ += span;
        }
    }

private:
    float at(int t) const {
        const float attack = std::min(1.0f, float(t) / float(attackFrames_));
        const float decay = decayFrames_ > 0.0f && t > attackFrames_ ? std::exp(-float(t - attackFrames_) / decayFrames_) : 1.0f;
        const float release = t <= held_ ? 1.0f : std::max(0.0f, float(frames_ - t) / float(frames_ - held_));
        return attack * decay * release;
    }

    int attackFrames_;
    int held_;
    int frames_;
    float decayFrames_;  // 0: held
    int t_ = 0;          // the next frame fill gives
    float from_ = 0.0f;  // its loudness: every note starts from silence
};

// Starts at 0 going up, as the sine does. Read through a signed conversion, which the compiler
// does four frames at a time.
float triangleOf(uint32_t phase) {
    const float cycle = float(int32_t(phase + (1u << 30))) * float(1.0 / phaseRange);  // -1/2 to 1/2
    return 4.0f * std::fabs(cycle) - 1.0f;
}

float sineOf(uint32_t phase) { return sineTable[phase >> (32 - sineBits)]; }

constexpr int chunkFrames = 256;  // made a voice at a time, then enveloped

// Up to this many voices under one envelope: a chord's notes with their detuned twins.
constexpr int mostVoices = chordNotes * 2;

// Adds one struck or held note, or a chord of them under one envelope, into the loop of `length`
// frames from frame `start`, wrapping past its end.
void addNote(float* out, int length, int start, int heldFrames, const Instrument& sound, const float* hz,
             int notes, float level, uint32_t seed) {
    Envelope envelope(sound, heldFrames);
    const int frames = envelope.frames();
    // A detuned twin, sharper, beside each note; it starts elsewhere in its cycle, so that the
    // two do not sweep together at the onset.
    const int twins = sound.detune > 0.0f ? 2 : 1;
    int voices = 0;
    uint32_t phases[mostVoices];
    uint32_t steps[mostVoices];
    for (int n = 0; n < notes; n++) {
        for (int t = 0; t < twins; t++, voices++) {
            steps[voices] = phaseStepOf(hz[n] * (1.0f + float(t) * sound.detune));
            phases[voices] = seed * uint32_t(voices);
        }
    }
    const float gain = level * sound.level / float(twins);
    const double glide = std::pow(double(sound.glide), 1.0 / double(frames));  // a kick's fall, frame by frame
    double glidingStep = steps[0];
    SoundNoise noise(seed);
    float low = 0.0f;  // the noise's low-pass

    // Voice by voice over a chunk of frames, then the envelope over the chunk: the loops over
    // frames have no call and no branch, and the compiler does four frames at a time.
    float tone[chunkFrames];
    float loudness[chunkFrames];
    int at = start % length;
    for (int done = 0; done < frames; done += chunkFrames) {
        const int count = std::min(chunkFrames, frames - done);
        for (int i = 0; i < count; i++) tone[i] = 0.0f;
        if (sound.wave == Wave::Noise) {
            for (int i = 0; i < count; i++) {
                const float white = noise.next();
                low += sound.colour * (white - low);
                tone[i] = sound.bright ? white - low : low;
            }
        } else if (sound.glide != 1.0f) {
            for (int i = 0; i < count; i++) {
                tone[i] = sineOf(phases[0]);
                phases[0] += uint32_t(glidingStep);
                glidingStep *= glide;
            }
        } else {
            for (int v = 0; v < voices; v++) {
                uint32_t phase = phases[v];
                const uint32_t step = steps[v];
                if (sound.wave == Wave::Sine) {
                    for (int i = 0; i < count; i++, phase += step) tone[i] += sineOf(phase);
                } else {
                    for (int i = 0; i < count; i++, phase += step) tone[i] += triangleOf(phase);
                }
                phases[v] = phase;
            }
        }
        envelope.fill(loudness, count);
        // Into the loop, in at most two runs: up to its end, and on from its start.
        for (int from = 0; from < count;) {
            const int run = std::min(count - from, length - at);
            float* into = out + at;
            for (int i = 0; i < run; i++) into[i] += gain * loudness[from + i] * tone[from + i];
            from += run;
            at += run;
            if (at == length) at = 0;
        }
    }
}

// How many steps the note at `step` lasts: itself and the holds after it.
int stepsOfNote(const char* steps, int step) {
    int count = 1;
    while (step + count < stepsPerBar && steps[step + count] == '-') count++;
    return count;
}

bool isNote(char c) { return c >= '0' && c <= '9'; }

int notesIn(const char* steps) {
    int notes = 0;
    for (int step = 0; step < stepsPerBar; step++) notes += isNote(steps[step]);
    return notes;
}

// One bar of a part; its notes' seeds run on from firstSeed, the part's first, through the bars.
void playPartBar(const Sheet& sheet, const Part& part, float* out, int length, int from, int bar, uint32_t firstSeed,
                 float (*pitchOf)(const Sheet&, int bar, int digit)) {
    uint32_t seed = firstSeed + uint32_t(bar * notesIn(part.steps));
    for (int step = 0; step < stepsPerBar; step++) {
        const char c = part.steps[step];
        if (!isNote(c)) continue;
        const int start = from + (bar * stepsPerBar + step) * sheet.stepFrames;
        const int held = stepsOfNote(part.steps, step) * sheet.stepFrames;
        const float hz = pitchOf(sheet, bar, c - '0');
        addNote(out, length, start, held, part.sound, &hz, 1, 1.0f, seed++);
    }
}

float bassPitch(const Sheet& sheet, int bar, int digit) { return hzOf(sheet.bassRoots[bar] + bassIntervals[digit]); }
float drumPitch(const Sheet&, int, int) { return kickHz; }  // the noise has none

float arpeggioPitch(const Sheet& sheet, int bar, int digit) {
    return hzOf(sheet.chords[bar][digit % chordNotes] + sheet.arpeggioLift + digit / chordNotes * semitonesPerOctave);
}

// One bar of one round of the arpeggio, dry, from frame `from` of a loop of `length` frames. Each
// note's noise has a seed of its own, counted from the sheet's through the round.
void addArpeggioBar(const Sheet& sheet, float* out, int length, int from, int bar) {
    uint32_t seed = sheet.seed + uint32_t(bar * notesIn(sheet.arpeggio.steps));
    for (int step = 0; step < stepsPerBar; step++) {
        const char c = sheet.arpeggio.steps[step];
        if (!isNote(c)) continue;
        const int start = from + (bar * stepsPerBar + step) * sheet.stepFrames;
        const int held = stepsOfNote(sheet.arpeggio.steps, step) * sheet.stepFrames;
        const float hz = arpeggioPitch(sheet, bar, c - '0');
        addNote(out, length, start, held, sheet.arpeggio.sound, &hz, 1, 1.0f, seed++);
    }
}

// One bar's chord of the pad, whose seeds follow the bass's.
void addPadBar(const Sheet& sheet, float* out, int length, int from, int bar, uint32_t firstSeed) {
    const int start = from + bar * stepsPerBar * sheet.stepFrames;
    const int held = stepsOfNote(sheet.pad.steps, 0) * sheet.stepFrames;
    float hz[chordNotes];
    for (int n = 0; n < chordNotes; n++) hz[n] = hzOf(sheet.chords[bar][n]);
    addNote(out, length, start, held, sheet.pad.sound, hz, chordNotes, 1.0f, firstSeed + uint32_t(bar));
}

constexpr int longestEchoes = [] {  // frames from a sound to its second echo
    int longest = 0;
    for (const Sheet& sheet : sheets) longest = std::max(longest, 2 * sheet.echoSteps * sheet.stepFrames);
    return longest;
}();

// The arpeggio's echo, twice, each echoSteps later and echoShare quieter, added in place to the
// arpeggio alone: from the loop's end back, so that the frames an echo comes from are still dry,
// with the end's dry frames kept for the echoes that wrap onto the start. Cheaper than playing
// every note three times, and the same sound. out has room for longestEchoes frames past length.
void addEchoes(const Sheet& sheet, float* out, int length) {
    float* dryEnd = out + length;  // the loop's last frames before their echo, for the echo at its start
    const int delay = sheet.echoSteps * sheet.stepFrames;
    const int kept = 2 * delay;
    const float once = sheet.echoShare, twice = sheet.echoShare * sheet.echoShare;
    for (int i = 0; i < kept; i++) dryEnd[i] = out[length - kept + i];
    for (int i = length - 1; i >= kept; i--) out[i] += once * out[i - delay] + twice * out[i - kept];
    for (int i = kept - 1; i >= 0; i--) {
        const float first = i >= delay ? out[i - delay] : dryEnd[kept + i - delay];
        out[i] += once * first + twice * dryEnd[i];
    }
}

void makeSineTable() {
    for (int i = 0; i < sineSize; i++) sineTable[i] = std::sin(twoPi * float(i) / float(sineSize));
}

// A tune is made in pieces of a millisecond or two each, so that the game can make one a frame
// and never stall for the whole: every part a bar at a time, then the arpeggio's echoes, and last
// the levelling into samples. The noise seeds run on from part to part as the sheet lists them.
enum PartOfTune { Arpeggio, Bass, Pad, Kick, Hat, Snare, PartsOfTune };
constexpr int echoPiece = barsPerTune;  // right after the arpeggio's bars: the rest is not echoed
constexpr int levelPiece = PartsOfTune * barsPerTune + 1;
constexpr int piecesPerTune = levelPiece + 1;

// Every piece but the levelling, of `rounds` rounds of the loop, into summed.
void addPiece(const Sheet& sheet, int piece, int length, int rounds) {
    if (piece == echoPiece) {
        addEchoes(sheet, summed, length);
        return;
    }
    const uint32_t bassSeed = sheet.seed;
    const uint32_t padSeed = bassSeed + uint32_t(barsPerTune * notesIn(sheet.bass.steps));
    const uint32_t kickSeed = padSeed + uint32_t(barsPerTune);
    const uint32_t hatSeed = kickSeed + uint32_t(barsPerTune * notesIn(sheet.kick.steps));
    const uint32_t snareSeed = hatSeed + uint32_t(barsPerTune * notesIn(sheet.hat.steps));
    const int round = length / rounds;
    const int partBar = piece < echoPiece ? piece : piece - 1;  // the echoes' place left out
    const int bar = partBar % barsPerTune;
    for (int r = 0; r < rounds; r++) {
        const int from = r * round;
        auto play = [&](const Part& part, uint32_t seed, float (*pitchOf)(const Sheet&, int, int)) {
            playPartBar(sheet, part, summed, length, from, bar, seed, pitchOf);
        };
        switch (PartOfTune(partBar / barsPerTune)) {
        case Arpeggio: addArpeggioBar(sheet, summed, length, from, bar); break;
        case Bass: play(sheet.bass, bassSeed, bassPitch); break;
        case Pad: addPadBar(sheet, summed, length, from, bar, padSeed); break;
        case Kick: play(sheet.kick, kickSeed, drumPitch); break;
        case Hat: play(sheet.hat, hatSeed, drumPitch); break;
        case Snare: play(sheet.snare, snareSeed, drumPitch); break;
        case PartsOfTune: break;
        }
    }
}

// summed, levelled to the sheet's peak, into samples.
void level(const Sheet& sheet, int length, int16_t* out) {
    float peak = 0.0f;
    for (int i = 0; i < length; i++) {
        const float size = std::fabs(summed[i]);
        peak = size > peak ? size : peak;
    }
    const float scale = peak > 0.0f ? sheet.peak * float(soundFullScale) / peak : 0.0f;
    // Rounded by hand: a call to the library's rounding for every frame costs more than the rest.
    for (int i = 0; i < length; i++) {
        const float sample = summed[i] * scale;
        out[i] = int16_t(sample < 0.0f ? sample - 0.5f : sample + 0.5f);
    }
}

// One piece of a tune; the first one also makes the sum it adds to, the levelling lets it go.
// False, and nothing done, when there is no memory for the sum: the piece can be tried again.
bool makePiece(Tune tune, int piece, int rounds, int16_t* out) {
    const int length = lengthOf(tune) * rounds;
    const Sheet& sheet = sheets[int(tune)];
    if (piece == 0) {
        // calloc, not a loop of zeroes: fresh pages from the system are zero already. Past the
        // sum, the echoes' room: kept only while the tune is made, like the sum.
        summed = static_cast<float*>(std::calloc(size_t(length) + size_t(longestEchoes), sizeof(float)));
        if (!summed) return false;
        makeSineTable();
    }
    if (piece == levelPiece) {
        level(sheet, length, out);
        std::free(summed);
        summed = nullptr;
    } else {
        addPiece(sheet, piece, length, rounds);
    }
    return true;
}

int nextTune = 0;   // where makeMusicPiece goes on
int nextPiece = 0;

}  // namespace

int tuneLength(Tune tune) { return lengthOf(tune); }

void synthesiseTune(Tune tune, int16_t* out, int rounds) {
    rounds = std::clamp(rounds, 1, mostRounds);
    for (int piece = 0; piece < piecesPerTune; piece++)
        if (!makePiece(tune, piece, rounds, out)) std::abort();  // a test's or a tool's: no memory, no tune
}

bool makeMusicPiece() {
    if (made) return true;
    if (!makePiece(Tune(nextTune), nextPiece, 1, storage + tuneStarts[nextTune])) return false;
    if (++nextPiece == piecesPerTune) {
        nextPiece = 0;
        made = ++nextTune == tuneKinds;
        if (made) releaseFreedMemory();  // the sums' pages, and whatever start-up left before them
    }
    return made;
}

void makeMusic() {
    while (!makeMusicPiece()) {
    }
}

SoundClip musicClip(Tune tune) {
    if (!made) return {};
    const int i = int(tune);
    return {storage + tuneStarts[i], tuneStarts[i + 1] - tuneStarts[i]};
}
