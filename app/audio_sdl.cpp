// audio_sdl.cpp -- the sound effects over SDL2's audio: the device, its thread, and each pass's sounds
#include "app/audio_sdl.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "app/mixer.h"
#include "app/platform_sdl.h"
#include "assets/sound_effects.h"

namespace {

constexpr int soundChannels = 1;
constexpr const char* streamOwner = "Tarvenna";  // how a sound server lists the game
// Faults a thread causes itself: blocked, they would kill the game without a word.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

SDL_AudioDeviceID device = 0;
Mixer mixer;             // the audio thread's; the game's thread touches it only under the device's lock
int64_t passFrame = 0;   // under the lock too

void SDLCALL fillBuffer(void*, Uint8* stream, int bytes) {
    mixer.mix(reinterpret_cast<int16_t*>(stream), bytes / int(sizeof(int16_t)));
}

// Around opening the audio, which is when SDL and the sound libraries start their threads and
// look for a server:
// - every signal sent to the process is blocked, so that each thread started meanwhile inherits
//   the block: SDL blocks the ending signals in its own threads, but a sound library's threads
//   (a server's main loop, an ALSA plugin's) are not SDL's. An ending signal then always reaches
//   the game's thread, which may be waiting on a message box's helper;
// - SIGCHLD asks for no waiting on children, which is how PulseAudio's library is told not to
//   start a sound server of its own and wait for it (the game has no child yet: no box is up);
// - what the libraries print goes nowhere: ALSA reports a missing sound card on stderr, and a
//   game without sound must start as quietly as one that never asked for it.
class QuietOpening {
public:
    QuietOpening() {
        sigset_t blocked;
        sigfillset(&blocked);
        for (int fault : faultSignals) sigdelset(&blocked, fault);
        pthread_sigmask(SIG_BLOCK, &blocked, &maskBefore_);

        struct sigaction noWaiting = {};
        noWaiting.sa_handler = SIG_DFL;
        noWaiting.sa_flags = SA_NOCLDWAIT;
        sigemptyset(&noWaiting.sa_mask);
        childActionKept_ = sigaction(SIGCHLD, &noWaiting, &childBefore_) == 0;

        std::fflush(stderr);
        stderrBefore_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (stderrBefore_ >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) close(nowhere);
    }
    ~QuietOpening() {
        if (stderrBefore_ >= 0) {
            dup2(stderrBefore_, STDERR_FILENO);
            close(stderrBefore_);
        }
        if (childActionKept_) sigaction(SIGCHLD, &childBefore_, nullptr);
        pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
    }
    QuietOpening(const QuietOpening&) = delete;
    QuietOpening& operator=(const QuietOpening&) = delete;

private:
    sigset_t maskBefore_;
    struct sigaction childBefore_ = {};
    bool childActionKept_ = false;
    int stderrBefore_ = -1;
};

bool openDevice() {
    QuietOpening quiet;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, streamOwner);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted = {};
    wanted.freq = soundRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = soundChannels;
    wanted.samples = soundBufferFrames;
    wanted.callback = fillBuffer;
    // No changes allowed: SDL converts for a device that wants another rate or format.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its threads go again: the game is as it was without sound
    return false;
}

// The device goes before the program does, so that its thread is not mixing while the rest ends.
struct DeviceCloser {
    ~DeviceCloser() { stopSound(); }
} deviceCloser;

}  // namespace

void SdlPlatform::startSound() {
    if (device != 0 || !openDevice()) return;
    makeSoundEffects();
    SDL_LockAudioDevice(device);
    const bool muted = mixer.muted();  // N may have switched the sound off before a reopening
    mixer = Mixer{};
    mixer.setMuted(muted);
    passFrame = 0;
    SDL_UnlockAudioDevice(device);
    SDL_PauseAudioDevice(device, 0);
}

void SdlPlatform::playSounds(const SoundQueue& sounds) {
    if (device == 0) return;
    bool started[soundKinds] = {};  // one sound reported twice in a pass is one sound to the ear
    SDL_LockAudioDevice(device);
    for (int i = 0; i < sounds.count(); i++) {
        const Sound sound = sounds.at(i);
        if (started[int(sound)]) continue;
        started[int(sound)] = true;
        mixer.start(soundEffect(sound));
    }
    passFrame = mixer.framesMixed();
    SDL_UnlockAudioDevice(device);
}

void SdlPlatform::setSoundOn(bool on) {
    if (device == 0) {  // no audio thread: kept for a device opened later
        mixer.setMuted(!on);
        return;
    }
    SDL_LockAudioDevice(device);
    mixer.setMuted(!on);
    SDL_UnlockAudioDevice(device);
}

bool soundOpen() { return device != 0; }

void stopSound() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);  // waits for the audio thread to end
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int64_t soundFramesMixed() {
    if (device == 0) return mixer.framesMixed();
    SDL_LockAudioDevice(device);
    const int64_t mixed = mixer.framesMixed();
    SDL_UnlockAudioDevice(device);
    return mixed;
}

int64_t soundPassFrame() {
    if (device == 0) return passFrame;
    SDL_LockAudioDevice(device);
    const int64_t frame = passFrame;
    SDL_UnlockAudioDevice(device);
    return frame;
}
