// sound_effects_test.cpp -- every effect and tune is made, audible, levelled, repeatable; successes and hurts are told apart; the tunes loop
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

#include "assets/music.h"
#include "assets/sound_effects.h"
#include "game/random.h"
#include "platform/mixer.h"

namespace {

constexpr float clickShare = 0.01f;  // a clip's first and last samples stay below this share of full scale

struct Expected {
    Sound sound;
    const char* name;
    float quietestPeak;  // as shares of full scale
    float loudestPeak;
    float longestSeconds;
};

// A virus's shot stays well below anything the player does, so that a volley never covers it.
constexpr Expected effects[] = {
    {Sound::OrbPickedUp, "OrbPickedUp", 0.12f, 0.4f, 0.3f},
    {Sound::OrbThrown, "OrbThrown", 0.12f, 0.4f, 0.3f},
    {Sound::OrbStruck, "OrbStruck", 0.12f, 0.4f, 0.3f},
    {Sound::VirusDestroyed, "VirusDestroyed", 0.12f, 0.4f, 0.6f},
    {Sound::CraftTouched, "CraftTouched", 0.12f, 0.4f, 0.3f},
    {Sound::CraftShot, "CraftShot", 0.12f, 0.4f, 0.3f},
    {Sound::StalkerFired, "StalkerFired", 0.02f, 0.08f, 0.15f},
    {Sound::SpinnerFired, "SpinnerFired", 0.02f, 0.08f, 0.15f},
    {Sound::HopperFired, "HopperFired", 0.02f, 0.08f, 0.15f},
    {Sound::ChainDropped, "ChainDropped", 0.12f, 0.4f, 0.5f},
    {Sound::LevelCompleted, "LevelCompleted", 0.12f, 0.4f, 1.5f},
    {Sound::GameOver, "GameOver", 0.12f, 0.4f, 1.5f},
    {Sound::GameCompleted, "GameCompleted", 0.12f, 0.4f, 1.5f},
    {Sound::ScreenKey, "ScreenKey", 0.08f, 0.3f, 0.1f},
    {Sound::LowHealth, "LowHealth", 0.04f, 0.12f, 0.4f},  // quiet: it comes every second
    {Sound::NoOrb, "NoOrb", 0.04f, 0.3f, 0.1f},
};
static_assert(sizeof effects / sizeof effects[0] == soundKinds, "one row per sound");

float peakOf(const SoundClip& clip) {
    int peak = 0;
    for (int i = 0; i < clip.length; i++) peak = std::max(peak, std::abs(int(clip.samples[i])));
    return float(peak) / float(soundFullScale);
}

float shareOf(int16_t sample) { return float(std::abs(int(sample))) / float(soundFullScale); }

class SoundEffects : public ::testing::Test {
protected:
    void SetUp() override { makeSoundEffects(); }
};

TEST_F(SoundEffects, everyEffectIsAudibleShortAndLevelledWithoutAClickAtEitherEnd) {
    for (const Expected& e : effects) {
        SCOPED_TRACE(e.name);
        const SoundClip clip = soundEffect(e.sound);
        ASSERT_NE(clip.samples, nullptr);
        ASSERT_GT(clip.length, 0);
        EXPECT_EQ(clip.length, soundEffectLength(e.sound));
        EXPECT_LE(float(clip.length) / float(soundRate), e.longestSeconds);
        EXPECT_GE(peakOf(clip), e.quietestPeak);
        EXPECT_LE(peakOf(clip), e.loudestPeak);
        EXPECT_LT(shareOf(clip.samples[0]), clickShare);
        EXPECT_LT(shareOf(clip.samples[clip.length - 1]), clickShare);
    }
}

TEST_F(SoundEffects, makingThemAgainGivesTheSameSamplesAndDrawsNothingFromTheGamesGenerator) {
    makeMusic();
    const uint32_t drawsBefore = gameRandomState();
    for (const Expected& e : effects) {
        SCOPED_TRACE(e.name);
        std::vector<int16_t> again(static_cast<size_t>(soundEffectLength(e.sound)));
        synthesiseSoundEffect(e.sound, again.data());
        const SoundClip clip = soundEffect(e.sound);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), clip.samples));
    }
    for (Tune tune : {Tune::Menu, Tune::Play}) {
        SCOPED_TRACE(int(tune));
        std::vector<int16_t> again(static_cast<size_t>(tuneLength(tune)));
        synthesiseTune(tune, again.data());
        const SoundClip clip = musicClip(tune);
        ASSERT_EQ(clip.length, tuneLength(tune));
        EXPECT_TRUE(std::equal(again.begin(), again.end(), clip.samples));
    }
    EXPECT_EQ(gameRandomState(), drawsBefore);
}

// ---- what the ear tells apart: brightness, and which way the sound goes ----

constexpr int windowFrames = 1024;  // 23 ms: short enough to follow a chirp
constexpr int hopFrames = 256;

void fft(std::vector<std::complex<double>>& x) {  // in place, radix 2
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * M_PI / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1.0;
            for (size_t k = 0; k < len / 2; k++, w *= turn) {
                const std::complex<double> a = x[i + k], b = x[i + k + len / 2] * w;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
}

// Energy-weighted spectral centroids over Hann windows: of the whole clip, and of the windows
// before and after half of its energy has gone by.
struct Brightness {
    double wholeHz = 0.0, earlyHz = 0.0, lateHz = 0.0;
};

Brightness brightnessOf(const SoundClip& clip) {
    std::vector<double> energies, centroids;
    for (int start = -windowFrames / 2; start < clip.length; start += hopFrames) {
        std::vector<std::complex<double>> x(windowFrames);
        for (int i = 0; i < windowFrames; i++) {
            const int at = start + i;
            const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / windowFrames);
            x[size_t(i)] = at >= 0 && at < clip.length ? hann * clip.samples[at] : 0.0;
        }
        fft(x);
        double energy = 0.0, weighted = 0.0;
        for (int bin = 1; bin < windowFrames / 2; bin++) {
            const double power = std::norm(x[size_t(bin)]);
            energy += power;
            weighted += power * bin * double(soundRate) / windowFrames;
        }
        energies.push_back(energy);
        centroids.push_back(energy > 0.0 ? weighted / energy : 0.0);
    }
    double total = 0.0;
    for (double e : energies) total += e;
    Brightness b;
    double sum[2] = {}, weight[2] = {}, gone = 0.0;
    for (size_t w = 0; w < energies.size(); w++) {
        b.wholeHz += centroids[w] * energies[w] / total;
        const int half = gone + energies[w] / 2 < total / 2 ? 0 : 1;
        sum[half] += centroids[w] * energies[w];
        weight[half] += energies[w];
        gone += energies[w];
    }
    b.earlyHz = sum[0] / weight[0];
    b.lateHz = sum[1] / weight[1];
    return b;
}

constexpr double brightestHurtHz = 500.0;   // a hurt's sound sits below this ...
constexpr double dullestSuccessHz = 1000.0; // ... a success's above this, an octave higher
constexpr double fallingShare = 0.85;       // a hurt ends at most this bright against its start
constexpr double steadyShare = 0.95;        // a success ends at least about as bright as it starts

struct Kind {
    Sound sound;
    const char* name;
    bool success;
};
constexpr Kind successesAndHurts[] = {
    {Sound::OrbThrown, "OrbThrown", true},       {Sound::OrbStruck, "OrbStruck", true},
    {Sound::VirusDestroyed, "VirusDestroyed", true}, {Sound::CraftTouched, "CraftTouched", false},
    {Sound::CraftShot, "CraftShot", false},
};

TEST_F(SoundEffects, aSuccessIsBrightAndRisesOrRingsWhileAHurtIsDullAndFalls) {
    for (const Kind& k : successesAndHurts) {
        const Brightness b = brightnessOf(soundEffect(k.sound));
        SCOPED_TRACE(testing::Message() << k.name << ": " << b.wholeHz << " Hz, from " << b.earlyHz << " to " << b.lateHz);
        if (k.success) {
            EXPECT_GT(b.wholeHz, dullestSuccessHz);
            EXPECT_GT(b.lateHz, steadyShare * b.earlyHz);
        } else {
            EXPECT_LT(b.wholeHz, brightestHurtHz);
            EXPECT_LT(b.lateHz, fallingShare * b.earlyHz);
        }
    }
}

// ---- the tunes ----

constexpr float shortestTuneSeconds = 8.0f;
constexpr float longestTuneSeconds = 30.0f;
constexpr float quietestTune = 0.1f;  // peak, as a share of full scale: under the effects' events
constexpr float loudestTune = 0.3f;
// Played round and round, the loop is the sheet played on without end: the second of two rounds
// made as one loop, whose first round rings on into it, is the loop itself (to a rounding).
TEST_F(SoundEffects, eachTuneIsLevelledUnderTheEffectsAndItsEndRunsIntoItsStart) {
    makeMusic();
    for (Tune tune : {Tune::Menu, Tune::Play}) {
        SCOPED_TRACE(int(tune));
        const SoundClip clip = musicClip(tune);
        ASSERT_NE(clip.samples, nullptr);
        const float seconds = float(clip.length) / float(soundRate);
        EXPECT_GE(seconds, shortestTuneSeconds);
        EXPECT_LE(seconds, longestTuneSeconds);
        EXPECT_GE(peakOf(clip), quietestTune);
        EXPECT_LE(peakOf(clip), loudestTune);

        std::vector<int16_t> twice(2 * size_t(clip.length));
        synthesiseTune(tune, twice.data(), 2);
        for (int i = 0; i < clip.length; i++)
            ASSERT_NEAR(twice[size_t(clip.length + i)], clip.samples[i], 1) << "frame " << i;
        EXPECT_GT(std::abs(clip.samples[0]) + std::abs(clip.samples[clip.length - 1]), 0)
            << "silent at the joint: the seam is not tested";
    }
}

// The worst pile-up there can be: the limiter only ever bends the sum toward zero, never flips
// its sign, leaves it alone below the knee and keeps it off full scale.
TEST_F(SoundEffects, allOfThemStartedAtOnceMixWithoutClipping) {
    Mixer mixer;
    int longest = 0;
    for (const Expected& e : effects) {
        mixer.start(soundEffect(e.sound));
        longest = std::max(longest, soundEffectLength(e.sound));
    }
    std::vector<int16_t> mixed(static_cast<size_t>(longest));
    mixer.mix(mixed.data(), longest);

    std::vector<int> sum(static_cast<size_t>(longest), 0);
    for (const Expected& e : effects) {
        const SoundClip clip = soundEffect(e.sound);
        for (int i = 0; i < clip.length; i++) sum[size_t(i)] += clip.samples[i];
    }
    const int knee = int(Mixer::limiterKnee * float(soundFullScale));
    for (int i = 0; i < longest; i++) {
        const int in = sum[size_t(i)];
        const int out = mixed[size_t(i)];
        ASSERT_LT(std::abs(out), soundFullScale) << "frame " << i;
        ASSERT_LE(std::abs(out), std::abs(in)) << "frame " << i;
        ASSERT_GE(out * in, 0) << "frame " << i;
        if (std::abs(in) <= knee) {
            ASSERT_EQ(out, in) << "frame " << i;
        }
    }
}

}  // namespace
