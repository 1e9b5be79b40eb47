// write_sounds.cpp -- every effect and tune as a WAV file, for listening and for spectrograms
//
// build/tools/write_sounds DIR writes DIR/<name>.wav for each Sound and each Tune (16-bit, one
// channel, at the game's rate) and says on stdout how long making the music took.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "assets/music.h"
#include "assets/sound_effects.h"

namespace {

// main picks a name by the Sound's number, so the order here must follow that enum. The assertion
// below checks only the count: two swapped names would still build and label each other's files.
constexpr const char* soundNames[] = {
    "OrbPickedUp",  "OrbThrown", "OrbStruck", "VirusDestroyed", "CraftTouched",  "CraftShot", "StalkerFired", "SpinnerFired",
    "HopperFired",  "ChainDropped", "LevelCompleted", "GameOver", "GameCompleted", "ScreenKey", "LowHealth", "NoOrb",
};
static_assert(sizeof soundNames / sizeof soundNames[0] == soundKinds, "a name for every sound");
constexpr const char* tuneNames[] = {"MenuTune", "PlayTune"};
static_assert(sizeof tuneNames / sizeof tuneNames[0] == tuneKinds, "a name for every tune");

constexpr int wavHeaderBytes = 44;
constexpr int bitsPerSample = 16;
constexpr int pcmFormat = 1;
constexpr int channels = 1;

// Shifts take the lowest byte first whatever the machine's own byte order: 0x01020304 goes out as
// 04 03 02 01.
void put32(std::FILE* f, uint32_t v) {
    for (int i = 0; i < 4; i++) std::fputc(int(v >> (8 * i) & 0xFFu), f);
}
void put16(std::FILE* f, uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}

bool writeWav(const std::string& path, const SoundClip& clip) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "write_sounds: cannot write %s\n", path.c_str());
        return false;
    }
    const uint32_t dataBytes = uint32_t(clip.length) * sizeof(int16_t);
    std::fputs("RIFF", f);
    // The RIFF size leaves out the tag and this field itself, 8 bytes together: 1000 samples are
    // 2000 data bytes, so 2036 is written.
    put32(f, dataBytes + wavHeaderBytes - 8);
    std::fputs("WAVEfmt ", f);
    put32(f, 16);  // the format chunk's size
    put16(f, pcmFormat);
    put16(f, channels);
    put32(f, soundRate);
    put32(f, soundRate * channels * bitsPerSample / 8);
    put16(f, channels * bitsPerSample / 8);
    put16(f, bitsPerSample);
    std::fputs("data", f);
    put32(f, dataBytes);
    // The cast keeps the bit pattern of a negative sample: -2 becomes 0xFFFE and is written as FE
    // FF.
    for (int i = 0; i < clip.length; i++) put16(f, uint16_t(clip.samples[i]));  // little-endian, as WAV is
    // Closing flushes what is still buffered, so a write that fails only then also gives false.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sounds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    // Made before the clock starts, so the time printed covers the music alone.
    makeSoundEffects();
    const auto before = std::chrono::steady_clock::now();
    makeMusic();
    const auto after = std::chrono::steady_clock::now();
    std::printf("makeMusic: %.1f ms for %.1f s of music\n",
                std::chrono::duration<double, std::milli>(after - before).count(),
                double(tuneLength(Tune::Menu) + tuneLength(Tune::Play)) / soundRate);
    bool written = true;
    // &= calls writeWav even after a failure, so one unwritable file does not stop the rest but
    // still makes the exit status 1. DIR must already exist, as fopen creates no folders.
    for (int i = 0; i < soundKinds; i++) written &= writeWav(dir + "/" + soundNames[i] + ".wav", soundEffect(Sound(i)));
    for (int i = 0; i < tuneKinds; i++) written &= writeWav(dir + "/" + tuneNames[i] + ".wav", musicClip(Tune(i)));
    return written ? 0 : 1;
}
