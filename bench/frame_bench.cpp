// frame_bench.cpp -- what the game costs: a busy world step, a whole frame drawn, scene start-up
//
// Goals (one core of the reference machine, Mesa llvmpipe for drawing): a world step of the
// busiest level at most 10 us; a whole frame of play at 800 x 600 well above 60 per second;
// initScene at most 50 ms. tools/run-benchmarks.sh builds and runs these from the repository root.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/loop.h"
#include "app/platform_headless.h"
#include "app/timer.h"
#include "bench/allocations.h"
#include "flow/states.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/random.h"
#include "world/builders.h"
#include "world/level.h"

namespace {

constexpr float stepSeconds = 1.0f / 60.0f;
constexpr int secondLevel = 1;
constexpr int chainLength = 10;
constexpr int settleSteps = 30;        // lets the chain string out behind the craft
constexpr float shotRingRadius = 220.0f;  // shots around the craft, in view but clear of it
constexpr float shotSpeed = 120.0f;
constexpr float fullTurn = 6.2831853f;

HeadlessPlatform& game() {
    static HeadlessPlatform headless(stepSeconds);
    static bool started = startHeadlessGame(headless);
    if (!started) {
        std::fprintf(stderr, "frame_bench: the game did not start (run from the repository root)\n");
        std::exit(1);
    }
    return headless;
}

// Everything a world step changes, so that every iteration steps the same busy moment.
struct WorldSnapshot {
    static constexpr int room =
        std::max({firstLevelOrbRoom, firstLevelVirusRoom, secondLevelOrbRoom, secondLevelVirusRoom});
    Player craft;
    float animationTimer;
    int32_t animationFrame;
    uint32_t random;
    float cameraX, cameraY;
    int32_t virusesLeft;
    GameState state;
    Virus viruses[room];
    Orb orbs[room];
    Projectile shots[projectileSlots];

    void take() {
        craft = player;
        animationTimer = animTimer;
        animationFrame = animFrame;
        random = gameRandomState();
        cameraX = currentLevel.cameraX;
        cameraY = currentLevel.cameraY;
        virusesLeft = currentLevel.virusesLeft;
        state = gameState;
        for (int i = 0; i < currentLevel.virusCount; i++) viruses[i] = currentLevel.virusAt(i);
        for (int i = 0; i < currentLevel.orbCount; i++) orbs[i] = currentLevel.orbAt(i);
        for (int i = 0; i < projectileSlots; i++) shots[i] = projectiles[i];
    }
    void restore() const {
        frameDelta = stepSeconds;
        player = craft;
        animTimer = animationTimer;
        animFrame = animationFrame;
        setGameRandomState(random);
        currentLevel.cameraX = cameraX;
        currentLevel.cameraY = cameraY;
        currentLevel.virusesLeft = virusesLeft;
        gameState = state;
        for (int i = 0; i < currentLevel.virusCount; i++) currentLevel.virusAt(i) = viruses[i];
        for (int i = 0; i < currentLevel.orbCount; i++) currentLevel.orbAt(i) = orbs[i];
        for (int i = 0; i < projectileSlots; i++) projectiles[i] = shots[i];
    }
};

// The second level at its busiest: every virus awake, ten orbs on the chain, every shot slot
// flying around the craft. Taken once; every benchmark starts from it.
const WorldSnapshot& busyLevel() {
    static WorldSnapshot snapshot;
    static bool made = false;
    if (made) return snapshot;
    game();
    levelIndex = secondLevel;
    currentLevel = copyLevel(secondLevel);
    resetPlayer();
    resetProjectiles();
    gameState = GameState::Playing;
    frameDelta = stepSeconds;
    for (int i = 0; i < currentLevel.virusCount; i++)
        if (currentLevel.virusAt(i).isDormant()) currentLevel.virusAt(i).activate();
    for (int i = 0; i < chainLength; i++) currentLevel.orbAt(i).pickUp(player.x, player.y);
    for (int i = 0; i < settleSteps; i++) {
        updateWorld();
        player.health = 1.0f;
    }
    for (int i = 0; i < projectileSlots; i++) {
        if (!projectiles[i].isFree()) continue;
        const float angle = float(i) * fullTurn / float(projectileSlots);
        const float x = player.x + shotRingRadius * std::cos(angle), y = player.y + shotRingRadius * std::sin(angle);
        projectiles[i].launch(ProjectileKind(i % 3), x, y, -shotSpeed * std::sin(angle), shotSpeed * std::cos(angle));
    }
    gameState = GameState::Playing;
    snapshot.take();
    made = true;
    return snapshot;
}

int liveShots() {
    int live = 0;
    for (const Projectile& shot : projectiles) live += !shot.isFree();
    return live;
}

void busyWorldStep(benchmark::State& state) {
    const WorldSnapshot& busy = busyLevel();
    busy.restore();
    if (liveShots() != projectileSlots) state.SkipWithError("the shot pool is not full");
    AllocationCount allocations;
    for (auto _ : state) {
        busy.restore();
        updateWorld();
        benchmark::DoNotOptimize(player.x);
    }
    allocations.report(state);
}
BENCHMARK(busyWorldStep);

// What busyWorldStep spends on restoring the moment rather than stepping it.
void snapshotRestore(benchmark::State& state) {
    const WorldSnapshot& busy = busyLevel();
    for (auto _ : state) {
        busy.restore();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(snapshotRestore);

void wallQuery(benchmark::State& state) {
    busyLevel();
    float x = -650.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(currentLevel.floorAt(x));
        x += 7.3f;
        if (x > 9300.0f) x = -650.0f;
    }
}
BENCHMARK(wallQuery);

// Mesa compiles shaders in the first frames, and once more after about a hundred; the frames
// timed are the ones after.
constexpr int warmUpFrames = 200;

// The timed frame on its own, so that a profiler can be told to count only these
// (tools/run-benchmarks.sh --profile).
[[gnu::noinline]] void drawTimedFrame() {
    drawFrame();
    glFinish();
}

// One whole frame into the back buffer, waited for: llvmpipe draws only when it must, on its
// own threads, so these are timed by the clock on the wall.
void drawAndFinish(benchmark::State& state) {
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    char label[32];
    std::snprintf(label, sizeof label, "%d x %d", view[2], view[3]);
    state.SetLabel(label);
    for (int i = 0; i < warmUpFrames; i++) drawFrame();
    glFinish();
    AllocationCount allocations;
    for (auto _ : state) drawTimedFrame();
    allocations.report(state);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void busyFrameDraw(benchmark::State& state) {
    busyLevel().restore();
    drawAndFinish(state);
}
BENCHMARK(busyFrameDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void menuFrameDraw(benchmark::State& state) {
    game();
    gameState = GameState::Menu;
    drawAndFinish(state);
}
BENCHMARK(menuFrameDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new window's start: ten pictures read and uploaded, the sprites, both levels built.
void sceneInit(benchmark::State& state) {
    game();
    AllocationCount allocations;
    for (auto _ : state) {
        if (!initScene()) state.SkipWithError("initScene failed");
        glFinish();
    }
    allocations.report(state);
}
BENCHMARK(sceneInit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
