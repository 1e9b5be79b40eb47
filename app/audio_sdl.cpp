// audio_sdl.cpp -- the sound effects over SDL2's audio
#include "app/platform_sdl.h"

void SdlPlatform::startSound() {}
void SdlPlatform::playSounds(const SoundQueue&) {}
void SdlPlatform::setSoundOn(bool) {}
