// synthesis.h -- what the sound effects and the music are both made with
#pragma once

#include <array>
#include <cstdint>

// Its own xorshift, so that the game's random generator is never drawn from for a sound.
class SoundNoise {
public:
    explicit SoundNoise(uint32_t seed) : state_(seed ? seed : 1u) {}  // xorshift stays at 0 from 0
    float next() {  // -1 to 1
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return float(state_) / float(UINT32_MAX) * 2.0f - 1.0f;
    }

private:
    uint32_t state_;
};

// Where each of `kinds` clips, lengthOf(i) frames each, starts in one storage laid end to end;
// the last entry is the whole storage.
template <int kinds, typename LengthOf>
constexpr std::array<int, kinds + 1> clipStartsOf(LengthOf lengthOf) {
    std::array<int, kinds + 1> starts{};
    for (int i = 0; i < kinds; i++) starts[i + 1] = starts[i] + lengthOf(i);
    return starts;
}

template <int kinds, typename LengthOf>
constexpr int longestClipOf(LengthOf lengthOf) {
    int longest = 0;
    for (int i = 0; i < kinds; i++) longest = lengthOf(i) > longest ? lengthOf(i) : longest;
    return longest;
}
