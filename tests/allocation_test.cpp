// allocation_test.cpp -- the game runs every state, and changes between them, without operator new
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "additions/touch.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/virus.h"
#include "platform/keys.h"
#include "platform/sdl/audio_sdl.h"
#include "support/game_driver.h"
#include "world/level.h"

// ---- counting operator new for the whole process ----

namespace {

constexpr int stackRoom = 16;   // allocations whose call stacks are kept while a count is watched
constexpr int stackDepth = 32;  // enough to reach from operator new out past any library into ours

struct CallStack {
    void* frames[stackDepth];
    int depth;
};

std::atomic<long> allocations{0};
std::atomic<bool> watching{false};
std::atomic<int> stacksSeen{0};
CallStack stacks[stackRoom];

void noteAllocation() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (!watching.load(std::memory_order_relaxed)) return;
    const int slot = stacksSeen.fetch_add(1);
    if (slot < stackRoom) stacks[slot].depth = backtrace(stacks[slot].frames, stackDepth);
}

void* allocate(std::size_t size) {
    noteAllocation();
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    return memory;
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    noteAllocation();
    void* memory = nullptr;
    if (posix_memalign(&memory, std::max(sizeof(void*), std::size_t(alignment)), size ? size : 1) != 0)
        throw std::bad_alloc();
    return memory;
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    noteAllocation();
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

namespace {

// Libraries every caller goes through; they never ask for memory on their own account here.
bool isRuntime(const char* path) {
    for (const char* name : {"libstdc++", "libc.so", "libc-", "libasan", "libubsan", "libgcc_s", "libm.so"})
        if (std::strstr(path, name)) return true;
    return false;
}

// Who asked for an allocation: the first library on its stack that is not the C or C++ runtime
// (the OpenGL driver, say, which may even use string code linked into this executable), or else
// this executable, where the game is linked in. Nothing calls back from a library into the game.
std::string requester(const CallStack& stack, const void* executableBase) {
    for (int i = 0; i < stack.depth; i++) {
        Dl_info info{};
        if (!dladdr(stack.frames[i], &info) || !info.dli_fname) continue;
        if (info.dli_fbase == executableBase || isRuntime(info.dli_fname)) continue;
        return info.dli_fname;
    }
    return {};
}

// How many allocations a stretch of the run made, and who asked for them.
struct Watched {
    long total = 0;
    long fromGame = 0;
    std::string requesters;  // one name per kept call stack
};

class Watch {
public:
    Watch() {
        stacksSeen = 0;
        start_ = allocations.load();
        watching = true;
    }
    Watched stop() {
        watching = false;
        Watched result;
        result.total = allocations.load() - start_;
        const int kept = std::min(int(stacksSeen.load()), stackRoom);
        Dl_info self{};
        dladdr(reinterpret_cast<void*>(&noteAllocation), &self);
        for (int i = 0; i < kept; i++) {
            const std::string who = requester(stacks[i], self.dli_fbase);
            if (who.empty()) result.fromGame++;
            result.requesters += " " + (who.empty() ? std::string("the game") : who);
        }
        return result;
    }

private:
    long start_ = 0;
};

constexpr int warmUpPasses = 20;  // the driver compiles what each new kind of picture needs
constexpr int screenPasses = 300;
constexpr int playPasses = 1500;
constexpr float stageX = 1500.0f;
constexpr float lastingHealth = 1000.0f;  // play goes on through every hit taken here
constexpr int carriedOrbs = 20;

class Allocations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition))
            << "the scene did not initialise; are the ten Data/ pictures there?";
    }

    // Frames in one state: the first ones may make the driver compile; none may come from the game,
    // and once warmed up nothing at all allocates.
    void expectQuietFrames(GameState state, const char* name) {
        SCOPED_TRACE(name);
        gameState = state;
        Watch first;
        game.frames(warmUpPasses);
        const Watched warmUp = first.stop();
        EXPECT_EQ(warmUp.fromGame, 0) << warmUp.requesters;

        Watch steady;
        game.frames(screenPasses);
        const Watched counted = steady.stop();
        EXPECT_EQ(counted.total, 0) << counted.requesters;
        EXPECT_EQ(gameState, state);
    }

    // A busy stretch of play right beside the craft: every firing kind awake, Drifters in the path
    // of a long chain of orbs.
    void busyStage() {
        game.clearStage();
        const float y = (currentLevel.floorAt(stageX) + currentLevel.ceilingAt(stageX)) / 2;
        currentLevel.cameraX = stageX;
        currentLevel.cameraY = y;
        player.x = stageX;
        player.y = y;
        player.health = lastingHealth;
        const Virus cast[] = {
            Virus(VirusKind::Spinner, stageX + 250, y + 60, 2.0f),  Virus(VirusKind::Stalker, stageX + 300, y),
            Virus(VirusKind::Hopper, stageX - 200, y),              Virus(VirusKind::Drifter, stageX + 120, y, 3.0f),
            Virus(VirusKind::Drifter, stageX + 200, y - 40, 1.0f),  Virus(VirusKind::Drifter, stageX + 160, y + 40, 4.0f),
            Virus(VirusKind::Barrier, stageX + 400, y - 100),
        };
        int index = 0;
        for (const Virus& v : cast) {
            currentLevel.virusAt(index) = v;
            currentLevel.virusAt(index++).activate();
        }
        for (int i = 0; i < carriedOrbs; i++) {
            Orb& orb = currentLevel.orbAt(i);
            orb = Orb(stageX - 40.0f * float(i + 1), y);
            orb.state = OrbState::Carried;
        }
    }

    // A busy stretch of play, watched from its first warmed-up frame.
    void expectQuietBusyPlay() {
        game.play();
        busyStage();
        Watch first;
        game.frames(warmUpPasses);
        const Watched warmUp = first.stop();
        EXPECT_EQ(warmUp.fromGame, 0) << warmUp.requesters;

        // What the stretch went through, gathered without allocating.
        int throwsSeen = 0, shotsSeen = 0, burstsSeen = 0, dyingSeen = 0;
        Watch watch;
        for (int pass = 0; pass < playPasses; pass++) {
            const int phase = pass % 120;
            if (phase == 0) game.press(keyD);
            if (phase == 50) game.release(keyD);
            if (phase == 60) game.press(keyA);
            if (phase == 110) game.release(keyA);
            if (pass % 20 == 0) game.press(keyW);
            if (pass % 20 == 5) game.release(keyW);
            if (pass % 15 == 0) game.press(keySpace);
            if (pass % 15 == 3) game.release(keySpace);
            if (pass % 90 == 45) game.press(keyS);
            if (pass % 90 == 60) game.release(keyS);
            game.frames(1);
            for (int i = 0; i < currentLevel.orbCount; i++) throwsSeen += currentLevel.orbAt(i).isThrown();
            for (int i = 0; i < projectileSlots; i++) {
                shotsSeen += projectileAt(i).isFlying();
                burstsSeen += projectileAt(i).isBursting();
            }
            for (int i = 0; i < currentLevel.virusCount; i++) dyingSeen += currentLevel.virusAt(i).isDying();
        }
        const Watched counted = watch.stop();
        EXPECT_EQ(counted.total, 0) << counted.requesters;
        EXPECT_EQ(gameState, GameState::Playing);
        EXPECT_GT(throwsSeen, 0);
        EXPECT_GT(shotsSeen, 0);
        EXPECT_GT(burstsSeen, 0);
        EXPECT_GT(dyingSeen, 0);
    }

    GameDriver game;
};

// Without this the rest would pass with a counter that was never linked in.
TEST_F(Allocations, theCountSeesEveryOperatorNewAndWhereItCameFrom) {
    Watch watch;
    int* numbers = new int[64];
    volatile int* touched = numbers;
    touched[0] = 1;
    delete[] numbers;
    const Watched counted = watch.stop();
    EXPECT_EQ(counted.total, 1);
    EXPECT_EQ(counted.fromGame, 1) << counted.requesters;
}

TEST_F(Allocations, framesOfEveryScreenAllocateNothing) {
    expectQuietFrames(GameState::Menu, "Menu");
    expectQuietFrames(GameState::Help, "Help");
    expectQuietFrames(GameState::Controls, "Controls");
    expectQuietFrames(GameState::GameOver, "GameOver");
    expectQuietFrames(GameState::LevelCompleted, "LevelCompleted");
    expectQuietFrames(GameState::GameCompleted, "GameCompleted");
}

// Steering, strokes, throws, shots flying and bursting, viruses dying: all from fixed storage.
TEST_F(Allocations, framesOfBusyPlayAllocateNothing) { expectQuietBusyPlay(); }

// Fingers on the touch controls, drawn over busy play: the stick swung from side to side, the
// stroke and the throw tapped, the pause tapped on and off (its targets drawn too).
TEST_F(Allocations, framesOfTouchPlayAllocateNothing) {
    game.play();
    busyStage();
    constexpr float toWindow = 800.0f / 640.0f;
    constexpr int64_t leftThumb = 1, rightThumb = 2;
    auto touch = [this](EventType type, TouchControl control, float across, int64_t finger) {
        const TouchCircle circle = touchControlCircle(control);
        game.headless().pointer(type, (circle.x + across) * toWindow, circle.y * toWindow, true, finger);
    };
    auto tapOn = [&](TouchControl control) {
        touch(EventType::PointerDown, control, 0.0f, rightThumb);
        touch(EventType::PointerUp, control, 0.0f, rightThumb);
    };
    auto stretch = [&](int passes) {
        touch(EventType::PointerDown, TouchControl::Stick, 0.0f, leftThumb);
        for (int pass = 0; pass < passes; pass++) {
            const int phase = pass % 120;
            if (phase == 0) touch(EventType::PointerMove, TouchControl::Stick, 50.0f, leftThumb);
            if (phase == 60) touch(EventType::PointerMove, TouchControl::Stick, -50.0f, leftThumb);
            if (pass % 20 == 0) tapOn(TouchControl::Stroke);
            if (pass % 15 == 7) tapOn(TouchControl::Throw);
            if (pass % 200 == 100 || pass % 200 == 130) tapOn(TouchControl::Pause);
            game.frames(1);
        }
        touch(EventType::PointerUp, TouchControl::Stick, 0.0f, leftThumb);
        game.frames(1);
    };
    Watch first;
    stretch(warmUpPasses + 200);  // every kind of picture once: the controls, paused ones too
    const Watched warmUp = first.stop();
    EXPECT_EQ(warmUp.fromGame, 0) << warmUp.requesters;
    ASSERT_TRUE(touchControlsShown());

    Watch watch;
    stretch(playPasses / 2);
    const Watched counted = watch.stop();
    EXPECT_EQ(counted.total, 0) << counted.requesters;
    EXPECT_EQ(gameState, GameState::Playing);
}

// The same with the sound open: starting each pass's sounds, and the audio thread mixing them
// meanwhile, take nothing from the heap either.
class AllocationsWithSound : public Allocations {
protected:
    void SetUp() override {
        soundIntoFile("/dev/null");
        ASSERT_TRUE(game.start(driverFrameSeconds, true, everyAddition)) << "the scene did not initialise";
        ASSERT_TRUE(soundOpen()) << "SDL's disk audio did not open";
    }
};

TEST_F(AllocationsWithSound, framesOfBusyPlayAllocateNothing) {
    expectQuietBusyPlay();
    EXPECT_GT(soundFramesMixed(), 0);
}

// Rebuilding the levels, copying one and re-initialising the scene are not per frame, but they
// too work in storage reserved at start. A new window is the driver's and SDL's business.
TEST_F(Allocations, changesOfStateAllocateNothingInTheGame) {
    struct Change {
        const char* what;
        GameState from;
        int key;
        GameState to;
        bool newWindow;
    };
    const Change changes[] = {
        {"Menu to Help", GameState::Menu, keyH, GameState::Help, false},
        {"Help to Controls", GameState::Help, keyC, GameState::Controls, false},
        {"Controls to Menu", GameState::Controls, keyM, GameState::Menu, false},
        {"Menu to Playing", GameState::Menu, keyP, GameState::Playing, false},
        {"game over, start over", GameState::GameOver, keyM, GameState::Menu, false},
        {"level completed, next level", GameState::LevelCompleted, keyC, GameState::Playing, false},
        {"game completed, back to the menu", GameState::GameCompleted, keyM, GameState::Menu, false},
        {"F1 during play: a new window and scene", GameState::Playing, keyF1, GameState::Menu, true},
    };
    game.frames(warmUpPasses);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        gameState = c.from;
        levelIndex = 0;
        if (c.from == GameState::Playing) game.frames(warmUpPasses);
        if (c.newWindow) game.headless().answer = MessageAnswer::Yes;  // take the window when refused full screen

        Watch watch;
        game.tap(c.key);
        const Watched counted = watch.stop();
        ASSERT_TRUE(game.running());
        EXPECT_EQ(gameState, c.to);
        EXPECT_EQ(counted.fromGame, 0) << counted.requesters;
        if (!c.newWindow) {
            EXPECT_EQ(counted.total, 0) << counted.requesters;
        } else {
            RecordProperty("newWindowAllocations", int(counted.total));
        }
    }
}

}  // namespace
