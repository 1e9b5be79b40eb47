// controller_test.cpp -- SDL's virtual controllers, plugged into the real loop, play as the keys do
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "additions/pause.h"
#include "app/pad.h"
#include "flow/states.h"
#include "game/orb.h"
#include "game/player.h"
#include "platform/keys.h"
#include "platform/sdl/platform_sdl.h"
#include "support/game_driver.h"
#include "world/level.h"

namespace {

constexpr Sint16 stickFullLeft = -32768;
constexpr Sint16 stickFullRight = 32767;
constexpr Sint16 stickCentre = 0;

// A controller plugged in while the game runs, driven by its buttons and left stick.
class VirtualPad {
public:
    bool plug() {
        SDL_VirtualJoystickDesc desc = {};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;  // SDL gives it a controller's mapping
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) return false;
        joystick_ = SDL_JoystickOpen(index);
        return joystick_ != nullptr;
    }
    SDL_JoystickID id() const { return SDL_JoystickInstanceID(joystick_); }
    void unplug() {
        if (!joystick_) return;
        for (int i = 0, count = SDL_NumJoysticks(); i < count; i++)
            if (SDL_JoystickGetDeviceInstanceID(i) == id()) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }
    ~VirtualPad() { unplug(); }

    // The virtual controller's buttons and axes are SDL's controller buttons and axes in order.
    void button(SDL_GameControllerButton which, bool down) { SDL_JoystickSetVirtualButton(joystick_, which, down); }
    void stick(Sint16 x) { SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, x); }

private:
    SDL_Joystick* joystick_ = nullptr;
};

class Controllers : public ::testing::Test {
protected:
    // The test's own hold on the subsystem keeps its virtual pads plugged while the driver
    // starts the game again with a new platform.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        forgetPadHolds();
        ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));  // controllers are an addition
    }
    void TearDown() override {
        pad.unplug();
        game.settle();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // The game opens the pad when it hears of it; what was pressed before then it never sees.
    bool plugIn() {
        if (!pad.plug()) return false;
        game.settle();
        return true;
    }

    GameDriver game;
    VirtualPad pad;
};

TEST_F(Controllers, startOnTheMenuPlaysAndItsReleaseLeavesNoKeyDown) {
    ASSERT_TRUE(plugIn());
    pad.button(SDL_CONTROLLER_BUTTON_START, true);
    game.frames(1);
    EXPECT_EQ(gameState, GameState::Playing);
    pad.button(SDL_CONTROLLER_BUTTON_START, false);
    game.settle();
    EXPECT_FALSE(keyDown[keyP]);
}

// With the additions, Start in play is the pause key: the press that led into play pauses nothing.
TEST_F(Controllers, startInPlayPausesAndResumesWithTheAdditions) {
    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    ASSERT_TRUE(plugIn());
    auto tapStart = [&] {
        pad.button(SDL_CONTROLLER_BUTTON_START, true);
        game.frames(2);
        pad.button(SDL_CONTROLLER_BUTTON_START, false);
        game.frames(1);
    };
    tapStart();
    ASSERT_EQ(gameState, GameState::Playing);
    EXPECT_FALSE(gamePaused());
    tapStart();
    EXPECT_TRUE(gamePaused());
    tapStart();
    EXPECT_FALSE(gamePaused());
}

// Every screen a game passes through is left with the pad alone.
TEST_F(Controllers, startAndBackLeadOnFromEveryScreenThatWaitsForThem) {
    ASSERT_TRUE(plugIn());
    const struct {
        GameState from;
        SDL_GameControllerButton button;
        GameState to;
        int level;  // after it: the second level begun, and the first again after the game over
    } screens[] = {
        {GameState::Help, SDL_CONTROLLER_BUTTON_BACK, GameState::Menu, 0},
        {GameState::Controls, SDL_CONTROLLER_BUTTON_START, GameState::Playing, 0},
        {GameState::LevelCompleted, SDL_CONTROLLER_BUTTON_START, GameState::Playing, 1},
        {GameState::GameOver, SDL_CONTROLLER_BUTTON_BACK, GameState::Menu, 0},
        {GameState::GameCompleted, SDL_CONTROLLER_BUTTON_BACK, GameState::Menu, 0},
    };
    for (const auto& screen : screens) {
        SCOPED_TRACE(testing::Message() << "from state " << int(screen.from));
        gameState = screen.from;
        pad.button(screen.button, true);
        game.frames(1);
        EXPECT_EQ(gameState, screen.to);
        EXPECT_EQ(levelIndex, screen.level);
        pad.button(screen.button, false);
        game.settle();
    }
}

// What the world holds that steering and throwing change.
struct WorldAfter {
    Player craft;
    Orb orb;
    GameState state;

    bool operator==(const WorldAfter& other) const {
        const float a[] = {craft.x, craft.y, craft.vx, craft.vy, craft.ax, craft.ay, craft.health};
        const float b[] = {other.craft.x, other.craft.y, other.craft.vx, other.craft.vy,
                           other.craft.ax, other.craft.ay, other.craft.health};
        return std::memcmp(a, b, sizeof a) == 0 && craft.headOrb == other.craft.headOrb &&
               craft.throwLatch == other.craft.throwLatch && std::memcmp(&orb, &other.orb, sizeof orb) == 0 &&
               state == other.state;
    }
};

// Each input as a key and as the pad's control for it; the stick and the d-pad both steer.
enum Input { Left, Right, Stroke, Brake, Throw, inputCount };
constexpr int keyOf[inputCount] = {keyA, keyD, keyW, keyS, keySpace};

struct Step {
    unsigned held;  // one bit per Input
    int frames;
};
constexpr unsigned bit(Input input) { return 1u << input; }

// One orb beside the craft to be collected, then the steps; the world after each one.
std::vector<WorldAfter> playSteps(GameDriver& game, VirtualPad* pad, const std::vector<Step>& steps) {
    game.play();
    game.clearStage();
    currentLevel.orbAt(0) = Orb(player.x, player.y);
    std::vector<WorldAfter> worlds;
    unsigned held = 0;
    for (const Step& step : steps) {
        for (int input = 0; input < inputCount; input++) {
            // As a mask, not two bools compared: GCC 12 at -O2 (its value-range pass) made the
            // comparison of the two one step late.
            const unsigned mask = 1u << input;
            if (((held ^ step.held) & mask) == 0) continue;
            const bool now = (step.held & mask) != 0;
            if (!pad) {
                if (now) game.press(keyOf[input]);
                else game.release(keyOf[input]);
                continue;
            }
            switch (Input(input)) {
            case Left: pad->button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, now); break;
            case Right: pad->stick(now ? stickFullRight : stickCentre); break;
            case Stroke: pad->button(SDL_CONTROLLER_BUTTON_A, now); break;
            case Brake: pad->button(SDL_CONTROLLER_BUTTON_B, now); break;
            case Throw: pad->button(SDL_CONTROLLER_BUTTON_X, now); break;
            case inputCount: break;
            }
        }
        held = step.held;
        game.frames(step.frames);
        worlds.push_back({player, currentLevel.orbAt(0), gameState});
    }
    return worlds;
}

TEST_F(Controllers, steeringAndAThrowFromThePadLeaveTheWorldTheKeysLeave) {
    const std::vector<Step> steps = {
        {bit(Right), 40},
        {bit(Right) | bit(Stroke), 3},
        {bit(Right), 20},
        {bit(Right) | bit(Throw), 2},
        {bit(Throw), 10},  // still held: no second throw
        {0, 15},
        {bit(Left) | bit(Brake), 25},
        {bit(Left) | bit(Right), 5},  // left wins, as with the keys
        {bit(Stroke) | bit(Brake), 5},
        {0, 20},
    };
    const std::vector<WorldAfter> keys = playSteps(game, nullptr, steps);
    ASSERT_TRUE(keys[2].orb.isCarried());
    ASSERT_TRUE(keys[3].orb.isThrown());
    ASSERT_GT(keys[2].craft.vx, 0.0f);

    ASSERT_TRUE(game.start(driverFrameSeconds, false, everyAddition));
    ASSERT_TRUE(plugIn());
    const std::vector<WorldAfter> pads = playSteps(game, &pad, steps);
    for (size_t i = 0; i < steps.size(); i++) EXPECT_TRUE(pads[i] == keys[i]) << "after step " << i;
}

// SDL lets go of a detached pad's buttons itself; a pad it drops without those releases (a
// removal heard first) must let go all the same.
TEST_F(Controllers, unpluggingAPadLetsGoOfWhatItHeld) {
    game.play();
    for (bool releasesHeard : {true, false}) {
        SCOPED_TRACE(releasesHeard ? "detached" : "removed without its releases");
        ASSERT_TRUE(plugIn());
        pad.button(SDL_CONTROLLER_BUTTON_A, true);
        pad.button(SDL_CONTROLLER_BUTTON_X, true);
        pad.stick(stickFullLeft);
        game.frames(1);
        ASSERT_TRUE(keyDown[keyW] && keyDown[keySpace] && keyDown[keyA]);
        if (!releasesHeard) {
            SDL_Event removed = {};
            removed.type = SDL_CONTROLLERDEVICEREMOVED;
            removed.cdevice.which = pad.id();
            SDL_PushEvent(&removed);
            game.frames(1);
            EXPECT_FALSE(keyDown[keyW] || keyDown[keySpace] || keyDown[keyA]);
        }
        pad.unplug();
        game.frames(1);
        EXPECT_FALSE(keyDown[keyW] || keyDown[keySpace] || keyDown[keyA]);
        EXPECT_EQ(player.ax, 0.0f);
    }
}

// The real platform, started with a pad already there and its plug-in heard by another, opens it
// and hands out its presses in turn with the keys. (The driver's headless platform has let SDL
// hear pads without the keyboard.)
TEST_F(Controllers, theRealPlatformOpensAPadThatWasThereFirstAndHandsOutItsPressesWithTheKeys) {
    ASSERT_TRUE(plugIn());
    SdlPlatform sdl;
    ASSERT_TRUE(sdl.registerWindowClass());
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_d;
    SDL_PushEvent(&key);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);  // heard when SDL next looks, after the key
    std::vector<PlatformEvent> events;
    PlatformEvent event;
    while (sdl.pollEvent(event)) events.push_back(event);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, EventType::KeyDown);
    EXPECT_EQ(events[0].key, keyD);
    EXPECT_EQ(events[1].type, EventType::PadDown);
    EXPECT_EQ(events[1].button, PadButton::Back);
    EXPECT_EQ(events[1].pad, pad.id());
}

// The events the stick makes as it moves through these readings, in order.
TEST_F(Controllers, theStickHoldsASideOnceFromPastItsDeadZoneAndLetsGoWellInsideIt) {
    ASSERT_TRUE(plugIn());
    const struct {
        Sint16 x;
        const char* events;
    } readings[] = {
        {8000, ""},
        {11999, ""},               // still in the dead zone
        {12000, "+StickRight"},
        {32767, ""},               // further out holds it still
        {9000, ""},                // back in the dead zone, but not far enough to let go
        {7999, "-StickRight"},
        {11000, ""},               // not yet out again
        {-12000, "+StickLeft"},
        {-8000, ""},
        {-7999, "-StickLeft"},
        {-32768, "+StickLeft"},
        {32767, "-StickLeft +StickRight"},  // flung across lets go before it holds
        {0, "-StickRight"},
    };
    for (const auto& reading : readings) {
        pad.stick(reading.x);
        std::string events;
        PlatformEvent event;
        while (game.headless().pollEvent(event)) {
            if (!events.empty()) events += " ";
            events += event.type == EventType::PadDown ? "+" : event.type == EventType::PadUp ? "-" : "?";
            events += event.button == PadButton::StickLeft ? "StickLeft"
                      : event.button == PadButton::StickRight ? "StickRight" : "other";
        }
        EXPECT_EQ(events, reading.events) << "stick at " << reading.x;
    }
}

}  // namespace
