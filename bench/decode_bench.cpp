// decode_bench.cpp -- our TGA reader against its floors and stb_image on the same 1024 x 1024 files
//
// Goals, as ratios taken in the same iterations: readTgaFile within 1.5 times its floor on the
// plain files (ours/floor) and 1.25 times the plain packet walk on the run-length ones
// (ours/parts), and stbi_load at least twice as slow on all four (stb/ours). A floor is what any
// reader of that very file must do: read it from the page cache and write every decoded byte,
// and for run-length files follow every packet header. The four files are made at start-up from
// pairs of the game's own pictures, so they look like game art (flat areas for runs, gradients
// for raw packets), and read from the page cache by every side. A simple run-length decoder is
// shown beside the reader too, with no goal: the reader beats it, so it floors nothing.
//
// Then each of the game's ten pictures as the game reads it, once, into pages the process has
// never touched (freshPages/...): the reader against the same floors writing into fresh pages.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "assets/tga.h"
#include "bench/allocations.h"
#include "bench/floors.h"
#include "bench/stb_peer.h"

namespace {

constexpr int side = 1024;
constexpr int rawPacketMost = 128;  // pixels in one raw or run packet
constexpr int runPacketBias = 127;  // a run header is 127 + its pixel count

struct Pixels {
    int width = 0, height = 0, bytesPerPixel = 0;
    std::vector<uint8_t> rgba;  // file order, RGB(A)
};

Pixels readPicture(const char* path) {
    TextureImage image;
    if (!readTgaFile(image, path)) {
        std::fprintf(stderr, "decode_bench: cannot read %s (run from the repository root)\n", path);
        std::exit(1);
    }
    Pixels picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.bytesPerPixel = int(image.bitsPerPixel / 8);
    picture.rgba.assign(image.pixels, image.pixels + size_t(image.width) * image.height * picture.bytesPerPixel);
    std::free(image.pixels);
    return picture;
}

// A 1024 x 1024 picture from two game pictures of the same pixel size: one above the other
// when they are as wide as it, else side by side.
Pixels compose(const char* first, const char* second) {
    const Pixels a = readPicture(first), b = readPicture(second);
    const bool stacked = a.width == side && b.width == side && a.height + b.height == side;
    const bool sideBySide = a.height == side && b.height == side && a.width + b.width == side;
    if (a.bytesPerPixel != b.bytesPerPixel || !(stacked || sideBySide)) {
        std::fprintf(stderr, "decode_bench: %s and %s do not make a %d x %d picture\n", first, second, side, side);
        std::exit(1);
    }
    Pixels out;
    out.width = out.height = side;
    out.bytesPerPixel = a.bytesPerPixel;
    out.rgba.resize(size_t(side) * side * out.bytesPerPixel);
    const size_t rowBytes = size_t(side) * out.bytesPerPixel;
    for (int y = 0; y < side; y++) {
        uint8_t* row = &out.rgba[y * rowBytes];
        if (stacked) {
            const bool inFirst = y < a.height;
            const Pixels& from = inFirst ? a : b;
            std::memcpy(row, &from.rgba[size_t(inFirst ? y : y - a.height) * rowBytes], rowBytes);
        } else {
            const size_t left = size_t(a.width) * out.bytesPerPixel, right = size_t(b.width) * out.bytesPerPixel;
            std::memcpy(row, &a.rgba[y * left], left);
            std::memcpy(row + left, &b.rgba[y * right], right);
        }
    }
    return out;
}

void putPixel(std::string& file, const uint8_t* rgba, int bytesPerPixel) {
    file += char(rgba[2]);
    file += char(rgba[1]);
    file += char(rgba[0]);
    if (bytesPerPixel == 4) file += char(rgba[3]);
}

// Greedy packets: two or more equal pixels make a run, anything else gathers into raw packets.
std::string encode(const Pixels& picture, bool runLength) {
    std::string file(12, '\0');
    file[2] = char(runLength ? 10 : 2);
    file += char(picture.width & 0xff);
    file += char(picture.width >> 8);
    file += char(picture.height & 0xff);
    file += char(picture.height >> 8);
    file += char(picture.bytesPerPixel * 8);
    file += '\0';
    const int bpp = picture.bytesPerPixel;
    const int count = picture.width * picture.height;
    auto at = [&](int i) { return &picture.rgba[size_t(i) * bpp]; };
    auto same = [&](int i, int j) { return std::memcmp(at(i), at(j), bpp) == 0; };
    if (!runLength) {
        for (int i = 0; i < count; i++) putPixel(file, at(i), bpp);
        return file;
    }
    int i = 0;
    while (i < count) {
        int run = 1;
        while (i + run < count && run < rawPacketMost && same(i, i + run)) run++;
        if (run >= 2) {
            file += char(runPacketBias + run);
            putPixel(file, at(i), bpp);
            i += run;
            continue;
        }
        int raw = 1;
        while (i + raw < count && raw < rawPacketMost && !(i + raw + 1 < count && same(i + raw, i + raw + 1))) raw++;
        file += char(raw - 1);
        for (int k = 0; k < raw; k++) putPixel(file, at(i + k), bpp);
        i += raw;
    }
    return file;
}

struct Kind {
    const char* name;
    const char* first;
    const char* second;
    bool runLength;
};
// menu over help for 24 bits, the virus sheet twice side by side for 32
const Kind kinds[] = {{"plain24", "Data/menu.tga", "Data/help.tga", false},
                      {"plain32", "Data/viruses.tga", "Data/viruses.tga", false},
                      {"rle24", "Data/menu.tga", "Data/help.tga", true},
                      {"rle32", "Data/viruses.tga", "Data/viruses.tga", true}};
constexpr int kindCount = int(std::size(kinds));

constexpr size_t fileHeaderBytes = 18;  // the 12-byte header and the 6-byte info header

struct Sample {
    const char* name;
    std::string path;
    int bytesPerPixel;
    bool runLength;
    size_t fileBytes;
    std::vector<uint8_t> decoded;  // what the reader must give, RGB(A)
};

void checkAgreement(const Sample& sample);
void checkFloor(const Sample& sample);

// The made files, removed again when the run ends.
struct Samples {
    std::string folder;
    std::vector<Sample> list;
    ~Samples() {
        for (const Sample& sample : list) unlink(sample.path.c_str());
        if (!folder.empty()) rmdir(folder.c_str());
    }
};

const std::vector<Sample>& samples() {
    static Samples made;
    if (!made.list.empty()) return made.list;
    char folder[] = "/tmp/tarvenna-decode-XXXXXX";
    if (!mkdtemp(folder)) std::exit(1);
    made.folder = folder;
    for (const Kind& kind : kinds) {
        const Pixels picture = compose(kind.first, kind.second);
        const std::string bytes = encode(picture, kind.runLength);
        const std::string path = std::string(folder) + "/" + kind.name + ".tga";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
            std::exit(1);
        made.list.push_back({kind.name, path, picture.bytesPerPixel, kind.runLength, bytes.size(), picture.rgba});
        checkAgreement(made.list.back());
        checkFloor(made.list.back());
    }
    return made.list;
}

void readOurs(benchmark::State& state, const Sample& sample) {
    TextureImage image;
    if (!readTgaFile(image, sample.path.c_str())) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(image.pixels);
    std::free(image.pixels);
}

void readStb(benchmark::State& state, const Sample& sample) {
    int width, height, channels;
    uint8_t* pixels = stbLoad(sample.path.c_str(), &width, &height, &channels);
    if (!pixels) state.SkipWithError("stb failed");
    benchmark::DoNotOptimize(pixels);
    stbFree(pixels);
}

// ---- the floors ----
//
// Both read the whole file with read() into a buffer that stays mapped, from the page cache, and
// write the decoded size into an output buffer that stays mapped too: the reader's malloc gets
// the same warm pages back from the C heap every iteration (the faults counters show it). Left
// out: the header checks, the reader's own malloc and free, and turning BGR(A) into RGB(A),
// which the reader does with a byte shuffle in the same stores.

struct FloorBuffers {
    std::vector<uint8_t> file, out;
    explicit FloorBuffers(const Sample& sample) : file(sample.fileBytes), out(sample.decoded.size()) {}
};

void readWholeFile(const Sample& sample, std::vector<uint8_t>& into) {
    const int file = open(sample.path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    for (ssize_t now; file >= 0 && got < into.size() && (now = read(file, into.data() + got, into.size() - got)) > 0;)
        got += size_t(now);
    if (file >= 0) close(file);
}

// A plain file: read, then its body, which is the decoded size, copied out of the cache.
void plainFloor(const Sample& sample, FloorBuffers& buffers) {
    readWholeFile(sample, buffers.file);
    std::memcpy(buffers.out.data(), buffers.file.data() + fileHeaderBytes, buffers.out.size());
}

// A run-length file: read, then every packet header followed from the first to the last, a run's
// pixel stored once per pixel it stands for and a raw packet's pixels copied, in file order.
// Deliberately plain: one packet at a time, no vectors but what the compiler makes of it.
template <int bytesPerPixel>
void runLengthFloor(const Sample& sample, FloorBuffers& buffers) {
    readWholeFile(sample, buffers.file);
    const uint8_t* in = buffers.file.data() + fileHeaderBytes;
    uint8_t* out = buffers.out.data();
    uint8_t* const end = out + buffers.out.size();
    while (out < end) {
        const unsigned header = *in++;
        const size_t count = (header & (rawPacketMost - 1)) + 1;
        if (header >= rawPacketMost) {
            for (size_t i = 0; i < count; i++, out += bytesPerPixel) std::memcpy(out, in, bytesPerPixel);
            in += bytesPerPixel;
        } else {
            std::memcpy(out, in, count * bytesPerPixel);
            in += count * bytesPerPixel;
            out += count * bytesPerPixel;
        }
    }
}

void runFloor(const Sample& sample, FloorBuffers& buffers) {
    if (!sample.runLength)
        plainFloor(sample, buffers);
    else if (sample.bytesPerPixel == 3)
        runLengthFloor<3>(sample, buffers);
    else
        runLengthFloor<4>(sample, buffers);
    benchmark::ClobberMemory();
}

constexpr double plainGoal = 1.5;      // ours over reading the file and copying its body
constexpr double runLengthGoal = 1.25; // ours over reading it, walking its packets and writing the output

const char* floorIs(bool runLength) {
    return runLength ? "read() the whole file, follow every packet header, write every byte (runs pixel by pixel, "
                       "raw packets by memcpy), no BGR turn"
                     : "read() the whole file, then memcpy its body (the decoded size) out of the cache";
}

// The reader, timed, and in the same iterations its floor.
void ours(benchmark::State& state, int index) {
    const Sample& sample = samples()[index];
    state.SetLabel(std::string(sample.name) + ", " +
                   addGoal({"ours/" + std::string(sample.name), "ours", "floor", sample.runLength ? 0 : plainGoal, true,
                            floorIs(sample.runLength)}));
    FloorBuffers buffers(sample);
    Timed reader, floor;
    AllocationCount allocations;
    for (auto _ : state) {
        state.SetIterationTime(reader.time([&] { readOurs(state, sample); }));
        allocations.pause();
        floor.time([&] { runFloor(sample, buffers); });
        allocations.resume();
    }
    allocations.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.decoded.size()));
    reportMicroseconds(state, "ours", reader);
    reportMicroseconds(state, "floor", floor);
    reportFaults(state, "ours", reader);
    reportFaults(state, "floor", floor);
    reportRatio(state, "ours/floor", reader, floor);
}

// stb_image, timed, and in the same iterations our reader on the same file. Apart, so that
// neither the peer nor the floor sets the other's caches.
void stb(benchmark::State& state, int index) {
    const Sample& sample = samples()[index];
    state.SetLabel(std::string(sample.name) + ", " +
                   addGoal({"stb/" + std::string(sample.name), "stb", "ours", 2.0, false, "readTgaFile on the same file"}));
    Timed peer, reader;
    AllocationCount allocations;
    for (auto _ : state) {
        state.SetIterationTime(peer.time([&] { readStb(state, sample); }));
        allocations.pause();
        reader.time([&] { readOurs(state, sample); });
        allocations.resume();
    }
    allocations.report(state);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.decoded.size()));
    reportMicroseconds(state, "stb", peer);
    reportMicroseconds(state, "ours", reader);
    reportRatio(state, "stb/ours", peer, reader);
}

// What the run-length floor's simple loop spends beyond the work's unavoidable parts, each done
// at its own best speed one after the other: the file read, the packet headers followed alone
// (each is where the last one's count says, so they cannot overlap), and the output written by
// memset. A decoder must do all three and cannot beat them by design; its goal is against these.
template <int bytesPerPixel>
size_t followHeaders(const uint8_t* in, size_t pixels) {
    size_t done = 0, packets = 0;
    for (; done < pixels; packets++) {
        const unsigned header = *in;
        const size_t count = (header & (rawPacketMost - 1)) + 1;
        in += header >= rawPacketMost ? 1 + bytesPerPixel : 1 + count * bytesPerPixel;
        done += count;
    }
    return packets;
}

void runLengthParts(const Sample& sample, FloorBuffers& buffers) {
    readWholeFile(sample, buffers.file);
    const uint8_t* body = buffers.file.data() + fileHeaderBytes;
    const size_t pixels = sample.decoded.size() / size_t(sample.bytesPerPixel);
    benchmark::DoNotOptimize(sample.bytesPerPixel == 3 ? followHeaders<3>(body, pixels) : followHeaders<4>(body, pixels));
    std::memset(buffers.out.data(), body[0], buffers.out.size());
    benchmark::ClobberMemory();
}

void oursAgainstParts(benchmark::State& state, int index) {
    const Sample& sample = samples()[index];
    state.SetLabel(std::string(sample.name) + ", " +
                   addGoal({"parts/" + std::string(sample.name), "ours", "parts", runLengthGoal, true,
                            "read() the whole file, follow the packet headers alone, memset the decoded size, "
                            "one after the other"}));
    FloorBuffers buffers(sample);
    Timed reader, parts;
    for (auto _ : state) {
        state.SetIterationTime(reader.time([&] { readOurs(state, sample); }));
        parts.time([&] { runLengthParts(sample, buffers); });
    }
    reportMicroseconds(state, "ours", reader);
    reportMicroseconds(state, "parts", parts);
    reportRatio(state, "ours/parts", reader, parts);
}

// ---- the game's own pictures, once, into fresh pages ----
//
// The game decodes each picture once, into memory the process has never touched: every page of
// the output faults and is zeroed by the kernel on its first write, which a loop over warm
// buffers never pays. Here the reader's output comes from the system afresh every iteration
// (the C heap maps blocks this large anew once its thresholds are fixed) and the floor writes
// into an anonymous mapping made for it; both counters of faults say so.

constexpr size_t heapMapsFrom = 128 * 1024;  // bytes: blocks from this size are mapped afresh

struct GamePicture {
    std::string path;
    bool runLength;
    int bytesPerPixel;
    size_t decodedBytes, fileBytes;
};

constexpr const char* gamePictureFiles[] = {
#define PICTURE(field, file, ...) file,
#include "assets/pictures.def"
#undef PICTURE
};

const std::vector<GamePicture>& gamePictures() {
    static std::vector<GamePicture> list;
    if (!list.empty()) return list;
    for (const char* file : gamePictureFiles) {
        GamePicture picture;
        picture.path = std::string("Data/") + file;
        TextureImage image;
        std::FILE* stream = std::fopen(picture.path.c_str(), "rb");
        uint8_t header[fileHeaderBytes] = {};
        const bool headed = stream && std::fread(header, 1, sizeof header, stream) == sizeof header;
        if (stream) {
            std::fseek(stream, 0, SEEK_END);
            picture.fileBytes = size_t(std::ftell(stream));
            std::fclose(stream);
        }
        if (!headed || !readTgaFile(image, picture.path.c_str())) {
            std::fprintf(stderr, "decode_bench: cannot read %s (run from the repository root)\n", picture.path.c_str());
            std::exit(1);
        }
        picture.runLength = header[2] == 10;
        picture.bytesPerPixel = int(image.bitsPerPixel / 8);
        picture.decodedBytes = size_t(image.width) * image.height * size_t(picture.bytesPerPixel);
        std::free(image.pixels);
        list.push_back(picture);
    }
    return list;
}

// The floor into fresh pages: the file read, then for a plain file its body copied, for a
// run-length one its headers followed and the output written with memset.
void freshFloor(const GamePicture& picture, std::vector<uint8_t>& file) {
    const int descriptor = open(picture.path.c_str(), O_RDONLY | O_CLOEXEC);
    size_t got = 0;
    for (ssize_t now; descriptor >= 0 && got < file.size() && (now = read(descriptor, file.data() + got, file.size() - got)) > 0;)
        got += size_t(now);
    if (descriptor >= 0) close(descriptor);
    void* out = mmap(nullptr, picture.decodedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (out == MAP_FAILED) std::exit(1);
    const uint8_t* body = file.data() + fileHeaderBytes;
    if (!picture.runLength) {
        std::memcpy(out, body, picture.decodedBytes);
    } else {
        const size_t pixels = picture.decodedBytes / size_t(picture.bytesPerPixel);
        benchmark::DoNotOptimize(picture.bytesPerPixel == 3 ? followHeaders<3>(body, pixels) : followHeaders<4>(body, pixels));
        std::memset(out, body[0], picture.decodedBytes);
    }
    benchmark::ClobberMemory();
    munmap(out, picture.decodedBytes);
}

void freshPages(benchmark::State& state, int index) {
    const GamePicture& picture = gamePictures()[size_t(index)];
    // Fixed, the threshold no longer rises past the pictures' sizes as blocks are freed; with no
    // room kept at the heap's top, a block that large cannot come from there either.
    mallopt(M_MMAP_THRESHOLD, int(heapMapsFrom));
    mallopt(M_TRIM_THRESHOLD, 0);
    state.SetLabel(picture.path + ", " +
                   addGoal({std::string("freshPages/") + gamePictureFiles[index], "ours", "floor",
                            picture.runLength ? runLengthGoal : plainGoal, true,
                            picture.runLength ? "read() the file, follow its packet headers, memset the output "
                                                "into fresh pages"
                                              : "read() the file, memcpy its body into fresh pages"}));
    std::vector<uint8_t> file(picture.fileBytes);
    Timed reader, floor;
    for (auto _ : state) {
        // Blocks freed earlier in the run, in the heap's middle, would hand the reader warm pages:
        // their pages go back to the system first, outside the timing.
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
        state.SetIterationTime(reader.time([&] {
            TextureImage image;
            if (!readTgaFile(image, picture.path.c_str())) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(image.pixels);
            std::free(image.pixels);
        }));
        floor.time([&] { freshFloor(picture, file); });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.decodedBytes));
    reportMicroseconds(state, "ours", reader);
    reportMicroseconds(state, "floor", floor);
    reportFaults(state, "ours", reader);
    reportFaults(state, "floor", floor);
    reportRatio(state, "ours/floor", reader, floor);
}

// The floor on its own line.
void floorAlone(benchmark::State& state, int index) {
    const Sample& sample = samples()[index];
    state.SetLabel(sample.name);
    FloorBuffers buffers(sample);
    for (auto _ : state) runFloor(sample, buffers);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample.decoded.size()));
}

[[maybe_unused]] const bool registered = [] {
    for (int i = 0; i < kindCount; i++) {
        const std::string name = kinds[i].name;
        benchmark::RegisterBenchmark(("ours/" + name).c_str(), ours, i)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("stb/" + name).c_str(), stb, i)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("floor/" + name).c_str(), floorAlone, i)->Unit(benchmark::kMillisecond);
        if (kinds[i].runLength)
            benchmark::RegisterBenchmark(("parts/" + name).c_str(), oursAgainstParts, i)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    }
    // Last, as fixing the heap's threshold changes where later blocks come from.
    for (int i = 0; i < int(std::size(gamePictureFiles)); i++)
        benchmark::RegisterBenchmark((std::string("freshPages/") + gamePictureFiles[i]).c_str(), freshPages, i)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

// The floor must write the very picture the reader gives, in file order, or it floors nothing.
void checkFloor(const Sample& sample) {
    FloorBuffers buffers(sample);
    runFloor(sample, buffers);
    const size_t bpp = size_t(sample.bytesPerPixel);
    bool same = true;
    for (size_t i = 0; same && i < buffers.out.size(); i += bpp)
        same = buffers.out[i] == sample.decoded[i + 2] && buffers.out[i + 1] == sample.decoded[i + 1] &&
               buffers.out[i + 2] == sample.decoded[i] && (bpp == 3 || buffers.out[i + 3] == sample.decoded[i + 3]);
    if (!same) {
        std::fprintf(stderr, "decode_bench: the floor does not write %s's pixels\n", sample.name);
        std::exit(1);
    }
}

// The two must agree on every pixel, and with the picture the file was made from, or the race
// means nothing. stb turns bottom-up rows over.
void checkAgreement(const Sample& sample) {
    TextureImage image;
    int width = 0, height = 0, channels = 0;
    uint8_t* theirs = stbLoad(sample.path.c_str(), &width, &height, &channels);
    bool same = readTgaFile(image, sample.path.c_str()) && theirs && width == side && height == side &&
                channels == sample.bytesPerPixel &&
                std::memcmp(image.pixels, sample.decoded.data(), sample.decoded.size()) == 0;
    const size_t row = size_t(side) * sample.bytesPerPixel;
    for (int y = 0; same && y < side; y++)
        same = std::memcmp(image.pixels + y * row, theirs + (side - 1 - y) * row, row) == 0;
    std::free(image.pixels);
    stbFree(theirs);
    if (!same) {
        std::fprintf(stderr, "decode_bench: the readers disagree on %s\n", sample.name);
        std::exit(1);
    }
}

}  // namespace
