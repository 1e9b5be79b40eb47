// mixer_test.cpp -- clips summed exactly in any buffer size, voices stolen by age left, loud sums bent, muting
#include <gtest/gtest.h>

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

}  // namespace
