// sound_host_test.cpp -- a pass's reported sounds become the clips the platform is handed, each once
#include <gtest/gtest.h>

#include "app/sound.h"

namespace {

// Checks the count, the order and the content separately, comparing sample pointers so that each
// clip must be the one soundEffect hands out.
TEST(PassClips, eachSoundReportedInAPassIsOneClipInTheOrderFirstReported) {
    makeSoundEffects();
    SoundQueue reported;
    // Five reports of three kinds: the repeated OrbThrown and OrbStruck add nothing, so
    // VirusDestroyed, reported fourth, becomes the third clip.
    for (Sound sound : {Sound::OrbThrown, Sound::OrbStruck, Sound::OrbThrown, Sound::VirusDestroyed, Sound::OrbStruck})
        reported.report(sound);
    SoundClip clips[soundKinds];
    ASSERT_EQ(clipsOfPass(reported, clips), 3);
    const Sound heard[] = {Sound::OrbThrown, Sound::OrbStruck, Sound::VirusDestroyed};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(clips[i].samples, soundEffect(heard[i]).samples) << i;
        EXPECT_EQ(clips[i].length, soundEffect(heard[i]).length) << i;
        EXPECT_GT(clips[i].length, 0) << i;
    }
    EXPECT_EQ(clipsOfPass(SoundQueue{}, clips), 0);
}

}  // namespace
