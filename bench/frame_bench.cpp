// frame_bench.cpp -- what the game costs: a busy world step, whole frames drawn, scene start-up
//
// Judged by ratios against floors timed in the same run: initScene within twice its floor (the
// ten files read, their decoded bytes written into fresh memory and uploaded into fresh textures;
// see SceneFloor); frames beside an empty frame and one full-screen textured quad; the world step
// against the previous commit's, by tools/run-benchmarks.sh --against. Absolute goals on the
// reference machine (one core, Mesa llvmpipe for drawing): a world step of the busiest level at
// most 10 us, a frame of play at 800 x 600 well above 60 per second, initScene at most 50 ms.
// tools/run-benchmarks.sh builds and runs these from the repository root.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "additions/additions.h"
#include "app/loop.h"
#include "assets/textures.h"
#include "assets/tga.h"
#include "bench/allocations.h"
#include "bench/floors.h"
#include "bench/frame_floor.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "game/animation.h"
#include "game/levels.h"
#include "game/orb.h"
#include "game/player.h"
#include "game/projectile.h"
#include "game/random.h"
#include "game/virus.h"
#include "game/world_step.h"
#include "platform/headless/platform_headless.h"
#include "platform/timer.h"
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
    static bool started = startGameOn(headless);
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
        updateWorld(frameDelta);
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
        updateWorld(frameDelta);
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
constexpr int settleFrames = 3;  // what a new window's first frames make once, its words among them

// Every frame here is drawn, presented as the loop presents it (the headless platform flushes)
// and waited for: llvmpipe draws only when it must, on its own threads, so frames are timed by
// the clock on the wall.
void present() {
    game().swapBuffers();
    glFinish();
}

// The whole picture the loop draws: the design's frame and, over it, the additions' (the HUD's
// numbers, a flash, a lesson line), as with every addition on.
void drawPresentedFrame() {
    drawFrame();
    drawAdditions();
    present();
}

// The timed frame on its own, so that a profiler can be told to count only these and not the
// frames that warm up (tools/run-benchmarks.sh --profile).
[[gnu::noinline]] void drawTimedFrame() { drawPresentedFrame(); }

// The floors of a frame: what every frame pays, and one picture over the whole of it.
void emptyFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    present();
}

void texturedQuadFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    loadFrameView();
    glBindTexture(GL_TEXTURE_2D, textures.menuTexture.textureName);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawTexturedQuad(0, 0, frameWidth, frameHeight, 0, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    present();
}

void labelWithViewport(benchmark::State& state) {
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    char label[32];
    std::snprintf(label, sizeof label, "%d x %d", view[2], view[3]);
    state.SetLabel(label);
}

void timeFrames(benchmark::State& state, void (*warmUpFrame)(), void (*timedFrame)()) {
    labelWithViewport(state);
    for (int i = 0; i < warmUpFrames; i++) warmUpFrame();
    AllocationCount allocations;
    for (auto _ : state) timedFrame();
    allocations.report(state);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void busyFrameDraw(benchmark::State& state) {
    busyLevel().restore();
    timeFrames(state, drawPresentedFrame, drawTimedFrame);
}
BENCHMARK(busyFrameDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void menuFrameDraw(benchmark::State& state) {
    game();
    gameState = GameState::Menu;
    timeFrames(state, drawPresentedFrame, drawTimedFrame);
}
BENCHMARK(menuFrameDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void emptyFrameFloor(benchmark::State& state) {
    game();
    timeFrames(state, emptyFrame, emptyFrame);
}
BENCHMARK(emptyFrameFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

void texturedQuadFloor(benchmark::State& state) {
    game();
    timeFrames(state, texturedQuadFrame, texturedQuadFrame);
}
BENCHMARK(texturedQuadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two frames against the two floors, all four in every iteration; the busy frame's time is
// the iteration's.
void framesAgainstFloors(benchmark::State& state) {
    labelWithViewport(state);
    const WorldSnapshot& busy = busyLevel();
    auto busyFrame = [&](void (*draw)()) {
        busy.restore();
        gameState = GameState::Playing;
        draw();
    };
    auto menuFrame = [](void (*draw)()) {
        gameState = GameState::Menu;
        draw();
    };
    for (int i = 0; i < warmUpFrames; i++) {
        busyFrame(drawPresentedFrame);
        menuFrame(drawPresentedFrame);
        emptyFrame();
        texturedQuadFrame();
    }
    Timed busyTimes, menuTimes, emptyTimes, quadTimes;
    for (auto _ : state) {
        state.SetIterationTime(busyTimes.time([&] { busyFrame(drawTimedFrame); }));
        menuTimes.time([&] { menuFrame(drawTimedFrame); });
        emptyTimes.time(emptyFrame);
        quadTimes.time(texturedQuadFrame);
    }
    reportMicroseconds(state, "busy", busyTimes);
    reportMicroseconds(state, "menu", menuTimes);
    reportMicroseconds(state, "empty", emptyTimes);
    reportMicroseconds(state, "quad", quadTimes);
    reportRatio(state, "busy/empty", busyTimes, emptyTimes);
    reportRatio(state, "busy/quad", busyTimes, quadTimes);
    reportRatio(state, "menu/quad", menuTimes, quadTimes);
}
BENCHMARK(framesAgainstFloors)->Unit(benchmark::kMillisecond)->UseManualTime();

// Goal: a frame of play, its clear and present included, at most this times its floor.
constexpr double frameGoal = 1.05;
constexpr int channelSlack = 2;  // a floor pixel this close to the frame's in every channel is the same

// The pixels of the frame drawn last, before its present, RGBA bottom row first.
std::vector<uint8_t> readFrame() {
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    std::vector<uint8_t> pixels(size_t(view[2]) * size_t(view[3]) * 4);
    glReadPixels(view[0], view[1], view[2], view[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// How many pixels of the floor's frame differ from the game's by more than channelSlack.
int pixelsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int apart = 0;
    for (size_t i = 0; i + 4 <= a.size(); i += 4) {
        bool same = true;
        for (size_t c = 0; c < 3; c++) same = same && std::abs(int(a[i + c]) - int(b[i + c])) <= channelSlack;
        apart += !same;
    }
    return apart;
}

// The floor's frame, presented as the game's is; on its own, so that a profiler can be told to
// count it beside drawTimedFrame.
[[gnu::noinline]] void drawFloorFrame(const FrameFloor& floor) {
    floor.draw();
    present();
}

// The busy frame against its floor, the same frame's quads and clears submitted plainly (see
// bench/frame_floor.h), in every iteration one after the other, each presented and waited for.
void busyFrameAgainstFloor(benchmark::State& state) {
    labelWithViewport(state);
    const WorldSnapshot& busy = busyLevel();
    static FrameFloor floor;
    auto restoreBusy = [&] {
        busy.restore();
        gameState = GameState::Playing;
    };
    // A few frames of play first, so that the one taken down is a frame of settled play, the
    // additions' words made (at a window's second frame).
    for (int i = 0; i < settleFrames; i++) {
        restoreBusy();
        drawPresentedFrame();
    }
    restoreBusy();
    floor.capture([] {
        drawFrame();
        drawAdditions();
    });
    const std::vector<uint8_t> drawn = readFrame();
    present();
    floor.draw();
    const std::vector<uint8_t> floorDrew = readFrame();
    present();
    // Warmed up in turn as they are timed, through other calls than the timed ones, so that a
    // profiler told to count drawTimedFrame and drawFloorFrame counts the timed frames alone, the
    // drivers' shaders compiled before them.
    for (int i = 0; i < warmUpFrames; i++) {
        restoreBusy();
        drawPresentedFrame();
        floor.draw();
        present();
    }
    auto busyFrame = [&] {
        restoreBusy();
        drawTimedFrame();
    };
    auto floorFrame = [] { drawFloorFrame(floor); };
    state.SetLabel(addGoal({"busyFrame", "frame", "floor", frameGoal, true,
                            "the same frame's clears and quads, the additions' too, from one vertex array, a glDrawArrays a "
                            "state"}));
    Timed frames, floors;
    for (auto _ : state) {
        state.SetIterationTime(frames.time(busyFrame));
        floors.time(floorFrame);
    }
    state.counters["quads"] = floor.quads();
    state.counters["runs"] = floor.runs();
    state.counters["pixels_apart"] = pixelsApart(drawn, floorDrew);  // the floor drew the same frame: 0 or nearly
    reportMicroseconds(state, "frame", frames);
    reportMicroseconds(state, "floor", floors);
    reportRatio(state, "frame/floor", frames, floors);
}
BENCHMARK(busyFrameAgainstFloor)->Name("busyFrame")->Unit(benchmark::kMillisecond)->UseManualTime();

// What initScene cannot do without, the way it does it: the ten files read from the page cache
// (into a buffer that stays mapped), every decoded byte written into freshly malloc'd buffers of
// the pictures' sizes, all ten alive together as loadTextures keeps them, then uploaded into
// textures made afresh, as loadTextures deletes its last ones and makes new, each buffer freed
// after its upload. The bytes come from copies decoded once at start-up; decoding, the sprites
// and the levels are the work.
class SceneFloor {
public:
    SceneFloor() {
        // The ten of assets/pictures.def, not every file in Data/: it also holds the additions' atlas.
        for (const char* file : {
#define PICTURE(field, file, ...) file,
#include "assets/pictures.def"
#undef PICTURE
             }) {
            pictures_.emplace_back();
            pictures_.back().path = std::string("Data/") + file;
        }
        size_t mostFile = 0;
        for (Picture& picture : pictures_) {
            if (!readTgaFile(picture.image, picture.path.c_str())) std::exit(1);
            picture.bytes = size_t(picture.image.width) * picture.image.height * (picture.image.bitsPerPixel / 8);
            mostFile = std::max<size_t>(mostFile, std::filesystem::file_size(picture.path));
        }
        fileBytes_.resize(mostFile);
    }
    ~SceneFloor() {
        for (Picture& picture : pictures_) std::free(picture.image.pixels);
    }

    void run() {
        uint8_t* fresh[textureSlots];
        for (size_t i = 0; i < pictures_.size(); i++) {
            const Picture& picture = pictures_[i];
            const int file = open(picture.path.c_str(), O_RDONLY | O_CLOEXEC);
            for (ssize_t got; file >= 0 && (got = read(file, fileBytes_.data(), fileBytes_.size())) > 0;) {
            }
            if (file >= 0) close(file);
            fresh[i] = static_cast<uint8_t*>(std::malloc(picture.bytes));
            std::memcpy(fresh[i], picture.image.pixels, picture.bytes);
        }
        glDeleteTextures(GLsizei(textureSlots), names_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (size_t i = 0; i < pictures_.size(); i++) {
            const TextureImage& image = pictures_[i].image;
            glGenTextures(1, &names_[i]);
            glBindTexture(GL_TEXTURE_2D, names_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(image.bitsPerPixel / 8), GLsizei(image.width), GLsizei(image.height), 0,
                         image.format, GL_UNSIGNED_BYTE, fresh[i]);
            std::free(fresh[i]);
        }
        glFinish();
    }

    size_t pixelBytes() const {
        size_t total = 0;
        for (const Picture& picture : pictures_) total += picture.bytes;
        return total;
    }

private:
    struct Picture {
        std::string path;
        TextureImage image;
        size_t bytes = 0;
    };
    std::vector<Picture> pictures_;
    std::vector<uint8_t> fileBytes_;
    GLuint names_[textureSlots] = {};
};

SceneFloor& sceneFloor() {
    game();
    static SceneFloor floor;
    return floor;
}

// A new window's start: ten pictures read and uploaded, the sprites, both levels built; and in
// the same iterations its floor.
void sceneInit(benchmark::State& state) {
    SceneFloor& floor = sceneFloor();
    state.SetLabel(addGoal({"sceneInit", "initScene", "floor", 2.0, true,
                            "the ten files read, their decoded bytes written into fresh malloc'd buffers and "
                            "uploaded into fresh textures"}));
    Timed scene, firstFrame, floors;
    AllocationCount allocations;
    for (auto _ : state) {
        // The whole of it: what comes before the first frame, and the eight uploads after it.
        state.SetIterationTime(scene.time([&] {
            firstFrame.time([&] {
                if (!initScene()) state.SkipWithError("initScene failed");
                glFinish();
            });
            finishTextures();
            glFinish();
        }));
        allocations.pause();
        floors.time([&] { floor.run(); });
        allocations.resume();
    }
    allocations.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(floor.pixelBytes()));
    reportMicroseconds(state, "initScene", scene);
    reportMicroseconds(state, "beforeFirstFrame", firstFrame);
    reportMicroseconds(state, "floor", floors);
    reportFaults(state, "initScene", scene);
    reportFaults(state, "floor", floors);
    reportRatio(state, "initScene/floor", scene, floors);
}
BENCHMARK(sceneInit)->Unit(benchmark::kMillisecond)->UseManualTime();

void sceneInitFloor(benchmark::State& state) {
    SceneFloor& floor = sceneFloor();
    Timed floors;
    for (auto _ : state) floors.time([&] { floor.run(); });
    reportFaults(state, "floor", floors);
}
BENCHMARK(sceneInitFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
