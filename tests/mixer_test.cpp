// mixer_test.cpp -- clips summed exactly in any buffer size, voices stolen by age left, loud sums bent, muting, the music's loop
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/mixer.h"

namespace {

// A clip of length frames that hold one value, or that go up from it by step a frame.
struct TestClip {
    std::vector<int16_t> samples;
    TestClip(int length, int value, int step = 0) {
        for (int i = 0; i < length; i++) samples.push_back(int16_t(value + step * i));
    }
    SoundClip clip() const { return {samples.data(), int(samples.size())}; }
};

std::vector<int16_t> mixed(Mixer& mixer, int frames) {
    std::vector<int16_t> out(size_t(frames), int16_t(-1));
    mixer.mix(out.data(), frames);
    return out;
}

// Whatever buffers the device asks for, a clip started between two of them begins at the first
// frame of the next and the sum is exact below the knee.
TEST(Mixer, clipsSumExactlyFromTheNextBufferWhateverItsSize) {
    const TestClip rising(700, 0, 3);
    const TestClip steady(400, 1000);
    for (int piece : {1, 100, 256, 257, 512, 1000}) {
        SCOPED_TRACE(testing::Message() << "buffers of " << piece);
        Mixer mixer;
        mixer.start(rising.clip());
        std::vector<int16_t> out = mixed(mixer, piece);
        mixer.start(steady.clip());
        while (int(out.size()) < 2000) {
            const std::vector<int16_t> more = mixed(mixer, piece);
            out.insert(out.end(), more.begin(), more.end());
        }
        for (int i = 0; i < 2000; i++) {
            int expected = 0;
            if (i < 700) expected += 3 * i;
            if (i >= piece && i < piece + 400) expected += 1000;
            ASSERT_EQ(out[size_t(i)], expected) << "frame " << i;
        }
        EXPECT_EQ(mixer.playing(), 0);
        EXPECT_EQ(mixer.framesMixed(), int64_t(out.size()));
    }
}

// More voices at full scale only ever come closer to full scale, from either side.
TEST(Mixer, aLoudPileUpBendsTowardFullScaleAndNeverWraps) {
    for (int sign : {1, -1}) {
        const TestClip loud(1, sign * soundFullScale);
        int before = 0;
        for (int voices = 1; voices <= Mixer::voiceCount; voices++) {
            SCOPED_TRACE(testing::Message() << voices << " voices, sign " << sign);
            Mixer mixer;
            for (int v = 0; v < voices; v++) mixer.start(loud.clip());
            const int out = sign * mixed(mixer, 1)[0];
            EXPECT_LE(out, soundFullScale);
            EXPECT_GE(out, before);
            EXPECT_GT(out, int(Mixer::limiterKnee * float(soundFullScale)));
            before = out;
        }
    }
}

// Clip k holds the value k + 1 for 100 + k frames: the sum tells which one stopped.
TEST(Mixer, withEveryVoiceBusyANewClipTakesTheVoiceNearestItsEnd) {
    std::vector<TestClip> clips;
    int all = 0;
    for (int k = 0; k < Mixer::voiceCount; k++) {
        clips.emplace_back(100 + k, k + 1);
        all += k + 1;
    }
    const int startOrder[] = {3, 0, 7, 12, 1, 15, 9, 4, 2, 14, 6, 11, 5, 13, 8, 10};  // not the voices' order
    Mixer mixer;
    for (int k : startOrder) mixer.start(clips[size_t(k)].clip());
    EXPECT_EQ(mixed(mixer, 10)[9], all);

    const TestClip newcomer(50, 0);
    mixer.start(newcomer.clip());  // clip 0 has 90 frames left, every other one more
    EXPECT_EQ(mixer.playing(), Mixer::voiceCount);
    EXPECT_EQ(mixed(mixer, 1)[0], all - 1);
}

TEST(Mixer, mutingSilencesDropsWhatPlaysAndIgnoresNewClipsUntilUnmuted) {
    const TestClip steady(1000, 500);
    Mixer mixer;
    mixer.start(steady.clip());
    EXPECT_EQ(mixed(mixer, 10)[9], 500);

    mixer.setMuted(true);
    mixer.start(steady.clip());
    EXPECT_EQ(mixer.playing(), 0);
    for (int16_t sample : mixed(mixer, 300)) ASSERT_EQ(sample, 0);

    mixer.setMuted(false);
    for (int16_t sample : mixed(mixer, 300)) ASSERT_EQ(sample, 0) << "what played before muting came back";
    mixer.start(steady.clip());
    EXPECT_EQ(mixed(mixer, 1)[0], 500);
    EXPECT_EQ(mixer.framesMixed(), 10 + 300 + 300 + 1) << "silence is mixed too: the device took it";
}

// ---- the music ----

// A tune whose every frame tells where in it the mix is: frame i holds 10 i, played at half
// level as 5 i.
constexpr int tuneFrames = 300;
constexpr int tuneStep = 10;
static_assert(Mixer::musicShare == 0.5f, "the expectations below halve the tune");

int heardOf(int frameOfTune) { return frameOfTune % tuneFrames * tuneStep / 2; }

std::vector<int16_t> mixedIn(Mixer& mixer, int frames, int piece) {
    std::vector<int16_t> out;
    while (int(out.size()) < frames) {
        const std::vector<int16_t> more = mixed(mixer, std::min(piece, frames - int(out.size())));
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

// Once faded in, the tune is heard frame for frame, round and round, whatever the buffers; asked
// for again, it goes on where it is.
TEST(Mixer, musicLoopsWithoutASeamAndAskingForItAgainChangesNothing) {
    const TestClip tune(tuneFrames, 0, tuneStep);
    const SoundClip clip = tune.clip();
    for (int piece : {1, 256, 299, 512, 1000}) {
        SCOPED_TRACE(testing::Message() << "buffers of " << piece);
        Mixer mixer;
        mixer.playMusic(&clip);
        const int faded = Mixer::musicFadeFrames;
        std::vector<int16_t> out = mixedIn(mixer, faded + 3 * tuneFrames + 7, piece);
        mixer.playMusic(&clip);
        const std::vector<int16_t> more = mixedIn(mixer, 2 * tuneFrames, piece);
        out.insert(out.end(), more.begin(), more.end());
        for (int i = 1; i < faded; i++) ASSERT_LE(std::abs(out[size_t(i)]), std::abs(heardOf(i)) + 1) << "frame " << i;
        for (int i = faded; i < int(out.size()); i++) ASSERT_EQ(out[size_t(i)], heardOf(i)) << "frame " << i;
        EXPECT_EQ(mixer.playing(), 0) << "the music takes no effect's voice";
    }
}

// A level clip shows the fades: the new tune comes up as the old goes down, and then only it plays.
TEST(Mixer, anotherTuneCrossFadesAndNoneFadesOut) {
    const TestClip first(tuneFrames, 2000), second(tuneFrames + 1, 1000);
    const SoundClip a = first.clip(), b = second.clip();
    Mixer mixer;
    mixer.playMusic(&b);
    mixer.playMusic(&a);  // before a frame of the first was heard: nothing of it stays
    const std::vector<int16_t> rising = mixed(mixer, Mixer::musicFadeFrames);
    for (size_t i = 1; i < rising.size(); i++) ASSERT_GE(rising[i], rising[i - 1]) << "frame " << i;
    EXPECT_EQ(rising.back(), 1000);

    mixer.playMusic(&b);
    EXPECT_EQ(mixer.music(), b.samples);
    // Each tune's share is rounded down on its own: the sum may step up by one.
    const std::vector<int16_t> crossing = mixed(mixer, Mixer::musicFadeFrames);
    for (size_t i = 1; i < crossing.size(); i++) ASSERT_LE(crossing[i], crossing[i - 1] + 1) << "frame " << i;
    EXPECT_NEAR(crossing[crossing.size() / 2], 750, 2) << "not half of each halfway";
    EXPECT_EQ(crossing.back(), 500);
    EXPECT_EQ(mixed(mixer, 100)[99], 500) << "the first tune is still heard";

    mixer.playMusic(nullptr);
    EXPECT_EQ(mixer.music(), nullptr);
    const std::vector<int16_t> ending = mixed(mixer, Mixer::musicFadeFrames);
    for (size_t i = 1; i < ending.size(); i++) ASSERT_LE(ending[i], ending[i - 1]) << "frame " << i;
    EXPECT_EQ(ending.back(), 0);
    for (int16_t sample : mixed(mixer, 300)) ASSERT_EQ(sample, 0);
}

// Muted, the tune is held where it was and any tune asked for meanwhile is kept; unmuted, it
// comes back with a fade from there, and effects are heard over it.
TEST(Mixer, mutingHoldsTheMusicWhereItWasAndUnmutingFadesItBackFromThere) {
    const TestClip tune(tuneFrames, 0, tuneStep), other(tuneFrames, 700), effect(50, 111);
    const SoundClip clip = tune.clip(), otherClip = other.clip();
    Mixer mixer;
    mixer.playMusic(&otherClip);
    mixed(mixer, 50);
    mixer.setMuted(true);
    mixer.playMusic(&clip);
    mixed(mixer, Mixer::musicFadeFrames);
    const int heldAt = Mixer::musicFadeFrames + 123;
    mixer.setMuted(false);
    mixed(mixer, heldAt);  // fades in from the tune's first frame: nothing of it played while muted
    mixer.setMuted(true);
    for (int16_t sample : mixed(mixer, 500)) ASSERT_EQ(sample, 0);

    mixer.setMuted(false);
    const std::vector<int16_t> back = mixed(mixer, Mixer::musicFadeFrames + tuneFrames);
    EXPECT_LT(std::abs(back[0]), 2 * tuneStep) << "came back without a fade";
    for (int i = Mixer::musicFadeFrames; i < int(back.size()); i++)
        ASSERT_EQ(back[size_t(i)], heardOf(heldAt + i)) << "frame " << i;

    mixer.setMuted(false);  // the switch set again changes nothing
    mixer.start(effect.clip());
    EXPECT_EQ(mixed(mixer, 1)[0], 111 + heardOf(heldAt + int(back.size())));
}

}  // namespace
