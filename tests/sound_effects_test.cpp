// sound_effects_test.cpp -- every effect is made, audible, short, levelled, repeatable, and they mix together
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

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
    const uint32_t drawsBefore = gameRandomState();
    for (const Expected& e : effects) {
        SCOPED_TRACE(e.name);
        std::vector<int16_t> again(static_cast<size_t>(soundEffectLength(e.sound)));
        synthesiseSoundEffect(e.sound, again.data());
        const SoundClip clip = soundEffect(e.sound);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), clip.samples));
    }
    EXPECT_EQ(gameRandomState(), drawsBefore);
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
