// tga_compare.cpp -- the TGA reader against an earlier version of itself, on generated pictures
//
// tools/compare-tga-readers.sh builds this with the earlier reader taken from git, its entry points
// renamed (earlierReadTgaFile, earlierReadTgaStream), and runs it. Every input, valid or damaged,
// reaches both readers the same way -- a file, a memory stream, a pipe whose writer has finished,
// or a stream that fails once, with and without seeking -- and both must show the same messages,
// give the same answer and the same picture, byte for byte. The first difference ends the run and
// its input is kept as build-compare/difference.tga.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "assets/tga.h"
#include "platform/message.h"
#include "tests/support/flaky_stream.h"

bool earlierReadTgaFile(TextureImage& image, const char* path);
bool earlierReadTgaStream(TextureImage& image, FILE* file);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t readerBlock = 64 * 1024;  // both readers' block: cuts are aimed around its multiples
constexpr int headerBytes = 18;

// splitmix64: a fixed sequence for a given seed, so that a difference can be made again.
struct Random {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint32_t below(uint32_t bound) { return uint32_t(next() % bound); }
    bool chance(uint32_t percent) { return below(100) < percent; }
};

struct Picture {
    uint8_t type = 2;
    int width = 1, height = 1, bytesPerPixel = 3;
    Bytes pixels;  // file order
};

// Flat patches, gradients and noise, so that runs, raw packets and their mixtures all occur.
Picture makePicture(Random& random) {
    Picture picture;
    picture.type = random.chance(60) ? 10 : 2;
    picture.bytesPerPixel = random.chance(50) ? 3 : 4;
    const bool large = random.chance(8);
    picture.width = 1 + int(random.below(large ? 700 : 40));
    picture.height = 1 + int(random.below(large ? 300 : 40));
    const size_t count = size_t(picture.width) * picture.height;
    picture.pixels.resize(count * picture.bytesPerPixel);
    const uint32_t style = random.below(4);
    uint8_t current[4] = {};
    for (size_t i = 0; i < count; i++) {
        uint8_t* pixel = &picture.pixels[i * picture.bytesPerPixel];
        if (style == 0 || (style == 3 && random.chance(20)) || random.chance(style == 1 ? 5 : 30))
            for (uint8_t& byte : current) byte = uint8_t(random.below(style == 2 ? 3 : 256));
        if (style == 1) current[i % 3] = uint8_t(current[i % 3] + 1);
        std::memcpy(pixel, current, picture.bytesPerPixel);
    }
    return picture;
}

void append(Bytes& file, const uint8_t* bytes, size_t count) { file.insert(file.end(), bytes, bytes + count); }

// A valid file, its packets cut at random where it is run-length: runs of one, raw packets over
// equal pixels, packets across rows and up to the 128-pixel limit.
Bytes encode(const Picture& picture, Random& random) {
    Bytes file = {0, 0, picture.type, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  uint8_t(picture.width), uint8_t(picture.width >> 8), uint8_t(picture.height), uint8_t(picture.height >> 8),
                  uint8_t(picture.bytesPerPixel * 8), uint8_t(random.below(256))};
    const int bpp = picture.bytesPerPixel;
    const size_t count = size_t(picture.width) * picture.height;
    if (picture.type == 2) {
        append(file, picture.pixels.data(), picture.pixels.size());
        return file;
    }
    auto at = [&](size_t i) { return &picture.pixels[i * bpp]; };
    const bool greedy = random.chance(50);
    for (size_t i = 0; i < count;) {
        size_t same = 1;
        while (i + same < count && same < 128 && std::memcmp(at(i), at(i + same), bpp) == 0) same++;
        const bool run = greedy ? same >= 2 : random.chance(same >= 2 ? 85 : 15);
        if (run) {
            const size_t length = greedy ? same : 1 + random.below(uint32_t(same));
            file.push_back(uint8_t(127 + length));
            append(file, at(i), bpp);
            i += length;
        } else {
            const size_t length = std::min<size_t>(count - i, 1 + random.below(random.chance(50) ? 8 : 128));
            file.push_back(uint8_t(length - 1));
            append(file, at(i), length * bpp);
            i += length;
        }
    }
    return file;
}

// Cuts, changed bytes, changed header fields, bytes after the end, packets that overfill.
void damage(Bytes& file, Random& random) {
    const int changes = 1 + int(random.below(3));
    for (int c = 0; c < changes && !file.empty(); c++) {
        switch (random.below(7)) {
        case 0: {  // a cut: anywhere, near the header, near a block's end, near the end
            size_t at;
            const uint32_t where = random.below(4);
            if (where == 0) at = random.below(uint32_t(file.size()));
            else if (where == 1) at = random.below(std::min<uint32_t>(uint32_t(file.size()), 24));
            else if (where == 2) at = headerBytes + readerBlock * (1 + random.below(3)) - 600 + random.below(1200);
            else at = file.size() - std::min<size_t>(file.size(), random.below(40));
            file.resize(std::min(at, file.size()));
            break;
        }
        case 1: file[random.below(uint32_t(file.size()))] ^= uint8_t(1 + random.below(255)); break;
        case 2: {  // a header field
            static const uint8_t types[] = {0, 1, 2, 3, 9, 10, 11, 32};
            static const uint8_t depths[] = {0, 8, 15, 16, 24, 32, 33, 255};
            const uint32_t field = random.below(5);
            if (field == 0 && file.size() > 2) file[2] = types[random.below(8)];
            else if (field == 1 && file.size() > 16) file[16] = depths[random.below(8)];
            else if (field == 2 && file.size() > 15) file[12 + random.below(4)] = uint8_t(random.below(256));
            else if (file.size() > 11) file[random.chance(50) ? random.below(2) : 3 + random.below(9)] = uint8_t(1 + random.below(255));
            break;
        }
        case 3: {  // bytes after the picture
            const size_t extra = 1 + random.below(random.chance(10) ? 3000 : 20);
            for (size_t i = 0; i < extra; i++) file.push_back(uint8_t(random.below(256)));
            break;
        }
        case 4:  // a packet header somewhere in the body
            if (file.size() > headerBytes) file[headerBytes + random.below(uint32_t(file.size() - headerBytes))] = uint8_t(random.below(256));
            break;
        case 5:  // fewer or more pixels claimed than the body holds
            if (file.size() > 15) {
                const uint32_t side = 12 + 2 * random.below(2);
                const int value = (file[side] | file[side + 1] << 8) + int(random.below(9)) - 4;
                file[side] = uint8_t(std::max(value, 0));
                file[side + 1] = uint8_t(std::max(value, 0) >> 8);
            }
            break;
        default:  // the last bytes removed one by one, a few times
            file.resize(file.size() - std::min<size_t>(file.size(), 1 + random.below(6)));
            break;
        }
    }
}

struct Outcome {
    bool ok = false;
    int messages = 0;
    std::string text, caption;
    unsigned style = 0;
    uint32_t width = 0, height = 0, bits = 0;
    GLenum format = 0;
    bool pixelsAfterFailure = false;
    Bytes pixels;

    bool operator==(const Outcome&) const = default;
};

using StreamReader = bool (*)(TextureImage&, FILE*);
using FileReader = bool (*)(TextureImage&, const char*);

template <typename Read>
Outcome capture(Read read) {
    Outcome outcome;
    MessageCapture messages;
    TextureImage image;
    beginMessageCapture(messages);
    outcome.ok = read(image);
    endMessageCapture();
    outcome.messages = messages.count;
    if (messages.count > 0) {
        outcome.text = messages.messages[0].text;
        outcome.caption = messages.messages[0].caption;
        outcome.style = messages.messages[0].style;
    }
    if (outcome.ok) {
        outcome.width = image.width;
        outcome.height = image.height;
        outcome.bits = image.bitsPerPixel;
        outcome.format = image.format;
        outcome.pixels.assign(image.pixels, image.pixels + size_t(image.width) * image.height * (image.bitsPerPixel / 8));
    } else {
        outcome.pixelsAfterFailure = image.pixels != nullptr;
    }
    std::free(image.pixels);
    return outcome;
}

enum class Delivery { File, Memory, Pipe, Flaky, FlakySeekable, count };
const char* const deliveryNames[] = {"file", "memory stream", "pipe", "stream failing once", "seekable stream failing once"};

Outcome readVia(Delivery delivery, const Bytes& file, const std::string& path, size_t failAt, StreamReader stream,
                FileReader named) {
    switch (delivery) {
    case Delivery::File: return capture([&](TextureImage& image) { return named(image, path.c_str()); });
    case Delivery::Memory:
        return capture([&](TextureImage& image) {
            return stream(image, fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb"));
        });
    case Delivery::Pipe: {
        int ends[2];
        if (pipe(ends) != 0) std::abort();
        std::thread writer([&] {
            for (size_t done = 0; done < file.size();) {
                const ssize_t wrote = write(ends[1], file.data() + done, file.size() - done);
                if (wrote <= 0) break;  // the reader stopped early and closed its end
                done += size_t(wrote);
            }
            close(ends[1]);
        });
        Outcome outcome = capture([&](TextureImage& image) { return stream(image, fdopen(ends[0], "rb")); });
        writer.join();
        return outcome;
    }
    default: {
        FlakyStream flaky{&file, 0, failAt};
        const bool seekable = delivery == Delivery::FlakySeekable;
        return capture([&](TextureImage& image) { return stream(image, openFlaky(flaky, seekable)); });
    }
    }
}

void describe(const char* who, const Outcome& outcome) {
    std::fprintf(stderr, "  %s: %s, %d message(s) '%s' / '%s' / %u, %u x %u x %u, %zu pixel bytes%s\n", who,
                 outcome.ok ? "read" : "refused", outcome.messages, outcome.text.c_str(), outcome.caption.c_str(),
                 outcome.style, outcome.width, outcome.height, outcome.bits, outcome.pixels.size(),
                 outcome.pixelsAfterFailure ? ", pixels kept after a failure" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const long inputs = argc > 1 ? std::atol(argv[1]) : 100000;
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string folder = argc > 3 ? argv[3] : "build-compare";
    const std::string path = folder + "/input.tga";
    signal(SIGPIPE, SIG_IGN);

    Random random{seed};
    long valid = 0, refused = 0, large = 0;
    long byDelivery[int(Delivery::count)] = {};
    for (long n = 0; n < inputs; n++) {
        Picture picture = makePicture(random);
        Bytes file = encode(picture, random);
        if (random.chance(55)) damage(file, random);
        if (random.chance(1)) file.clear();
        const Delivery delivery = file.empty() ? Delivery::File : Delivery(random.below(int(Delivery::count)));
        const size_t failAt = headerBytes / 2 + random.below(uint32_t(file.size() + 64));
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "tga_compare: cannot write %s\n", path.c_str());
            return 2;
        }
        const Outcome earlier = readVia(delivery, file, path, failAt, earlierReadTgaStream, earlierReadTgaFile);
        const Outcome now = readVia(delivery, file, path, failAt, readTgaStream, readTgaFile);
        if (!(earlier == now)) {
            std::fprintf(stderr, "tga_compare: input %ld (seed %llu), %zu bytes through a %s, fails at %zu: the readers differ\n",
                         n, (unsigned long long)seed, file.size(), deliveryNames[int(delivery)], failAt);
            describe("earlier", earlier);
            describe("now", now);
            std::rename(path.c_str(), (folder + "/difference.tga").c_str());
            return 1;
        }
        (now.ok ? valid : refused)++;
        large += file.size() > readerBlock;
        byDelivery[int(delivery)]++;
    }
    std::printf("tga_compare: %ld inputs, the same from both readers: %ld read, %ld refused, %ld longer than a block;",
                inputs, valid, refused, large);
    for (int d = 0; d < int(Delivery::count); d++) std::printf(" %s %ld%s", deliveryNames[d], byDelivery[d], d + 1 < int(Delivery::count) ? "," : "\n");
    std::remove(path.c_str());
    return 0;
}
