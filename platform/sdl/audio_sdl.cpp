// audio_sdl.cpp -- the sound effects and the music over SDL2's audio: the device opened beside the game, its thread, each pass's sounds
#include "platform/sdl/audio_sdl.h"

#include <SDL2/SDL.h>
#ifndef _WIN32
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#endif

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/mixer.h"
#include "platform/sdl/platform_sdl.h"

namespace {

constexpr int soundChannels = 1;
constexpr const char* streamOwner = "Tarvenna";  // how a sound server lists the game
#ifndef _WIN32
// Faults a thread causes itself: blocked, they would kill the game without a word.
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};
#endif
// Far longer than a device that is there takes to open, also on a slow, busy machine; a test
// that waits this long has found an opening that is stuck.
constexpr auto openingPatience = std::chrono::seconds(20);
constexpr auto openingLook = std::chrono::milliseconds(1);
#ifndef _WIN32
constexpr const char* alsaLibrary = "libasound.so.2";
#endif

// The game's thread never waits on the opener: it reads device, which the opener sets once the
// device plays, and finds either a device or silence.
std::atomic<SDL_AudioDeviceID> device{0};
std::atomic<bool> opening{false};  // the opener is at work; it clears this as the last thing it does
std::atomic<bool> soundOn{true};   // N's switch, kept for a device that comes later
bool prepared = false;             // the game's thread's part of the opening is done
bool requested = false;            // the game's thread's: asked for, to begin at the next frame pass
thread_local bool onOpener = false;
SDL_LogOutputFunction logBefore = nullptr;  // where SDL's messages went before the game's filter
void* logBeforeData = nullptr;
// The tune the game asked for, kept for a device that comes later: the opener hands it to the
// mixer it makes, under the device's lock, as it does N's switch.
std::mutex musicLock;
SoundClip music;         // under musicLock
Mixer mixer;             // the audio thread's; the game's thread touches it only under the device's lock
int64_t passFrame = 0;   // under the lock too

void SDLCALL fillBuffer(void*, Uint8* stream, int bytes) {
    mixer.mix(reinterpret_cast<int16_t*>(stream), bytes / int(sizeof(int16_t)));
}

#ifdef _WIN32
void quietenAlsa() {}  // Windows' sound drivers say nothing on stderr
#else
// ALSA reports a missing card on stderr through its error handler, from whichever thread opens
// it; a handler that says nothing keeps a game without sound as quiet as one that never asked
// for it, and leaves fd 2 to the game. SDL loads the same library, so it gets this handler.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
void sayNothing(const char*, int, const char*, int, const char*, ...) {}

void quietenAlsa() {
    void* alsa = dlopen(alsaLibrary, RTLD_NOW);  // kept loaded: SDL may load it after this
    if (!alsa) return;                           // no ALSA, nothing to quieten
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto setHandler = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        setHandler(sayNothing);
}
#endif

// SDL's own notes from the opening (the disk driver's warning that it writes to a file) are kept
// quiet like the libraries'; every other message of SDL's goes where it went before.
void SDLCALL logOutsideOpening(void*, int category, SDL_LogPriority priority, const char* message) {
    if (!onOpener && logBefore) logBefore(logBeforeData, category, priority, message);
}

// What the opener shares with the game's thread is set up here, on the game's thread, before the
// opener runs: SDL's hints; SDL's event queue, which SDL's audio start would otherwise start
// while the video's start on the game's thread may be starting it too (one reference, kept to the
// end, so that neither start ever starts it again); SDL's log output and ALSA's error handler.
bool prepareOpening() {
    if (prepared) return true;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, streamOwner);
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    SDL_LogGetOutputFunction(&logBefore, &logBeforeData);
    SDL_LogSetOutputFunction(logOutsideOpening, nullptr);
    quietenAlsa();
    prepared = true;
    return true;
}

SDL_AudioDeviceID openDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted = {};
    wanted.freq = soundRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = soundChannels;
    wanted.samples = soundBufferFrames;
    wanted.callback = fillBuffer;
    // No changes allowed: SDL converts for a device that wants another rate or format.
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (opened == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // its threads go again: the game is as it was without sound
    return opened;
}

// The opener. A sound server may take 30 s to give up on a connection it never answers, and a
// disk driver's FIFO with no reader never lets its open return; the game plays on meanwhile.
void* openBeside(void*) {
#ifndef _WIN32
    pthread_setname_np(pthread_self(), soundOpenerName);
#endif
    onOpener = true;
    if (const SDL_AudioDeviceID opened = openDevice()) {
        SDL_LockAudioDevice(opened);
        mixer = Mixer{};
        passFrame = 0;
        device.store(opened);
        // Read once the device is out: a switch the game's thread made before it could see the
        // device is seen here, and one made after waits for this lock and applies itself.
        mixer.setMuted(!soundOn.load());
        {
            const std::lock_guard<std::mutex> hold(musicLock);
            mixer.playMusic(&music);
        }
        SDL_UnlockAudioDevice(opened);
        SDL_PauseAudioDevice(opened, 0);
    }
    SDL_TLSCleanup();  // SDL's per-thread state (its error text) goes with a thread that is not SDL's
    opening.store(false);
    return nullptr;
}

#ifdef _WIN32
// Windows sends a process no signals: the opener needs no mask of its own.
bool startOpener() {
    try {
        std::thread(openBeside, nullptr).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}
#else
// The opener blocks every signal sent to the process, so that every thread it starts (SDL's
// audio thread, a sound server's main loop, an ALSA plugin's) inherits the block: SDL blocks the
// ending signals in its own threads, but a sound library's threads are not SDL's. An ending
// signal then always reaches the game's thread, which may be waiting on a message box's helper.
// The mask is the new thread's own from its start: the game's thread never blocks a thing.
bool startOpener() {
    sigset_t blocked;
    sigfillset(&blocked);
    for (int fault : faultSignals) sigdelset(&blocked, fault);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t opener;
    const bool started = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                         pthread_attr_setsigmask_np(&attributes, &blocked) == 0 &&
                         pthread_create(&opener, &attributes, openBeside, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}
#endif

// The device goes before the program does, so that its thread is not mixing while the rest ends.
struct DeviceCloser {
    ~DeviceCloser() { stopSound(); }
} deviceCloser;

}  // namespace

#ifndef _WIN32
// PulseAudio's library starts a sound server of its own when it finds none: it forks the game
// from the thread that connects and waits for the child, and the server it starts outlives the
// game. Its one switch for that which touches nothing else is a flag of the connection, and SDL
// passes none; SDL links the library, so its connections come here, and go on with the flag.
// (The switch that is not the connection's, SIGCHLD's disposition, is the whole process's, and
// the game's thread waits on a message box's child with it.)
namespace {
constexpr int pulseNoAutospawn = 1;  // PA_CONTEXT_NOAUTOSPAWN, part of libpulse's ABI
using PulseConnect = int (*)(void* context, const char* server, int flags, const void* spawnApi);
}  // namespace

extern "C" int pa_context_connect(void* context, const char* server, int flags, const void* spawnApi) {
    static const auto connectOn = reinterpret_cast<PulseConnect>(dlsym(RTLD_NEXT, "pa_context_connect"));
    if (!connectOn) return -1;  // no libpulse behind this one: there is nothing to connect with
    return connectOn(context, server, flags | pulseNoAutospawn, spawnApi);
}
#endif

// The opening begins with the first frame pass, once the start question and the first window are
// behind: a message box forks the game, and its child, forked while the opener is inside a
// library, may find a lock held there for good (ASan's allocator, glibc's locale) and never show
// the box. The boxes of the start come before there is any thread but the game's.
void SdlPlatform::startSound() {
    if (opening.load() || device.load() != 0 || !prepareOpening()) return;
    requested = true;
}

static void beginOpening() {
    requested = false;
    opening.store(true);
    if (!startOpener()) opening.store(false);  // no thread to open it on: the game plays silent
}

void SdlPlatform::playClips(const SoundClip* clips, int count) {
    if (requested) beginOpening();
    const SDL_AudioDeviceID playing = device.load();
    if (playing == 0) return;  // no device yet, or none at all: silence
    SDL_LockAudioDevice(playing);
    for (int i = 0; i < count; i++) mixer.start(clips[i]);
    passFrame = mixer.framesMixed();
    SDL_UnlockAudioDevice(playing);
}

void SdlPlatform::setSoundOn(bool on) {
    soundOn.store(on);
    const SDL_AudioDeviceID playing = device.load();
    if (playing == 0) return;  // the device takes the switch when it comes
    SDL_LockAudioDevice(playing);
    mixer.setMuted(!on);
    SDL_UnlockAudioDevice(playing);
}

// Kept first, then handed to the device if there is one: an opener that put the device out
// before this reads the clip after it, and one that did not yet will read the new clip.
void SdlPlatform::playMusic(const SoundClip* clip) {
    {
        const std::lock_guard<std::mutex> hold(musicLock);
        music = clip ? *clip : SoundClip{};
    }
    const SDL_AudioDeviceID playing = device.load();
    if (playing == 0) return;
    const SoundClip asked = clip ? *clip : SoundClip{};
    SDL_LockAudioDevice(playing);
    mixer.playMusic(&asked);
    SDL_UnlockAudioDevice(playing);
}

bool soundOpen() {
    const auto giveUp = std::chrono::steady_clock::now() + openingPatience;
    while (opening.load() && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(openingLook);
    return device.load() != 0;
}

bool soundOpening() { return requested || opening.load(); }

void stopSound() {
    requested = false;
    if (opening.load()) return;
    const SDL_AudioDeviceID playing = device.exchange(0);
    if (playing == 0) return;
    SDL_CloseAudioDevice(playing);  // waits for the audio thread to end
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Without a device the mixer is the opener's until it is done; before that, nothing has been mixed.
int64_t soundFramesMixed() {
    const SDL_AudioDeviceID playing = device.load();
    if (playing == 0) return opening.load() ? 0 : mixer.framesMixed();
    SDL_LockAudioDevice(playing);
    const int64_t mixed = mixer.framesMixed();
    SDL_UnlockAudioDevice(playing);
    return mixed;
}

int64_t soundPassFrame() {
    const SDL_AudioDeviceID playing = device.load();
    if (playing == 0) return opening.load() ? 0 : passFrame;
    SDL_LockAudioDevice(playing);
    const int64_t frame = passFrame;
    SDL_UnlockAudioDevice(playing);
    return frame;
}
