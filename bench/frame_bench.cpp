// frame_bench.cpp -- what a frame costs: the world step, the wall queries, a whole drawn pass
//
// Goals on one core of the reference machine (Mesa llvmpipe for drawing): a world step well
// under 0.1 ms, a wall query under 100 ns, a whole pass of play under 4 ms, so that the game
// keeps 60 frames per second with room to spare even without a graphics card.
// Run from the repository root: build/bench/tarvenna_bench
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "app/keys.h"
#include "app/loop.h"
#include "app/platform_headless.h"
#include "app/timer.h"
#include "flow/states.h"
#include "game/player.h"
#include "world/level.h"

namespace {

HeadlessPlatform& game() {
    static HeadlessPlatform headless;
    static bool started = startHeadlessGame(headless);
    if (!started) std::abort();
    return headless;
}

// Play with D held, so the camera scrolls and viruses wake; restarts when the level ends.
void enterPlay() {
    game();
    if (gameState != GameState::Playing) {
        gameState = GameState::Playing;
        resetPlayer();
    }
    keyDown[keyD] = true;
}

// The world step of a busy level: every virus awake, firing and moving, the craft steering.
void worldStep(benchmark::State& state) {
    enterPlay();
    frameDelta = 1.0f / 60.0f;
    for (int i = 0; i < currentLevel.virusCount; i++)
        if (currentLevel.virusAt(i).isDormant()) currentLevel.virusAt(i).activate();
    for (auto _ : state) {
        handlePlayingKeys();  // then updateWorld
        advanceAnimation();
        player.health = 1.0f;
        gameState = GameState::Playing;
        if (player.x >= currentLevel.playerMaxX()) player.x = 60.0f;
        benchmark::DoNotOptimize(player.x);
    }
}
BENCHMARK(worldStep);

void wallQuery(benchmark::State& state) {
    enterPlay();
    float x = -650.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(currentLevel.floorAt(x));
        x += 7.3f;
        if (x > 9300.0f) x = -650.0f;
    }
}
BENCHMARK(wallQuery);

void playingPass(benchmark::State& state) {
    enterPlay();
    for (auto _ : state) {
        runPass();
        if (gameState != GameState::Playing || player.x >= currentLevel.playerMaxX()) {
            gameState = GameState::Playing;
            resetPlayer();
        }
    }
}
BENCHMARK(playingPass)->Unit(benchmark::kMillisecond);

void menuPass(benchmark::State& state) {
    game();
    keyDown[keyD] = false;
    gameState = GameState::Menu;
    for (auto _ : state) runPass();
}
BENCHMARK(menuPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
