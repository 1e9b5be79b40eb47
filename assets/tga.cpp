// tga.cpp -- reads uncompressed and run-length TGA pictures into a TextureImage
#include "assets/tga.h"

#ifdef _WIN32
#include "platform/windows/system_windows.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/message.h"

constexpr int tgaHeaderBytes = 12;  // ID length, colour-map type, image type, colour-map fields, origin
constexpr int tgaInfoBytes = 6;     // width, height, depth, descriptor
constexpr int rawPacketLimit = 128;    // a packet header below this starts a raw packet
constexpr int runHeaderBias = 127;     // a run packet's header is 127 + its pixel count
constexpr int mostPixelsPerPacket = 128;
constexpr uint64_t unknownLength = UINT64_MAX;

// Bytes 0 to 11 of the only two kinds of file we read: no ID, no colour map, zero origin.
static const uint8_t plainTgaTemplate[tgaHeaderBytes] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static const uint8_t runLengthTgaTemplate[tgaHeaderBytes] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct BodyLayout {
    uint32_t bytesPerPixel;
    uint64_t pixelCount;
    uint64_t imageSize;  // up to 65535 x 65535 x 4, hence 64 bits
};

// Shows the message, closes the file and gives the caller its false.
static bool fail(FILE* file, const char* text) {
    showMessage(text, errorCaption, MessageOk);
    std::fclose(file);
    return false;
}

static bool failAndRelease(TextureImage& image, FILE* file, const char* text) {
    std::free(image.pixels);
    image.pixels = nullptr;
    return fail(file, text);
}

// Bytes from here to the end of the stream, or unknownLength when it cannot seek.
static uint64_t bytesLeftIn(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return unknownLength;
    long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return unknownLength;
    return uint64_t(end - here);
}

// The start both bodies share: the info header, stored into the record at once, then checked.
static bool readInfoHeader(TextureImage& image, FILE* file, BodyLayout& layout) {
    uint8_t info[tgaInfoBytes];
    if (std::fread(info, 1, tgaInfoBytes, file) != tgaInfoBytes) return fail(file, "Could not read info header");
    image.width = info[0] + 256u * info[1];
    image.height = info[2] + 256u * info[3];
    image.bitsPerPixel = info[4];  // info[5], the descriptor, is ignored: rows stay in file order
    if (image.width == 0 || image.height == 0 || (image.bitsPerPixel != 24 && image.bitsPerPixel != 32))
        return fail(file, "Invalid texture information");
    image.format = image.bitsPerPixel == 24 ? GL_RGB : GL_RGBA;
    layout.bytesPerPixel = image.bitsPerPixel / 8;
    layout.pixelCount = uint64_t(image.width) * image.height;
    layout.imageSize = layout.pixelCount * layout.bytesPerPixel;
    return true;
}

// No OpenGL driver in common use takes a texture wider or taller than this (Mesa's and most GPUs'
// limit; the game's own pictures are at most 1024), so a larger picture is refused before its
// pixels are reserved: a 65535 x 65535 header would otherwise have the game decode 17 GB.
constexpr uint32_t largestPictureSide = 16384;

static bool allocatePixels(TextureImage& image, FILE* file, uint64_t imageSize) {
    if (image.width > largestPictureSide || image.height > largestPictureSide)
        return fail(file, "Could not allocate memory for image");
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (imageSize > SIZE_MAX) return fail(file, "Could not allocate memory for image");
    }
    image.pixels = static_cast<uint8_t*>(std::malloc(size_t(imageSize)));
    if (!image.pixels) return fail(file, "Could not allocate memory for image");
    return true;
}

namespace {

// ---- turning file order, BGR(A), into the texture's RGB(A) ----

// Sixteen bytes at a time in the compilers' vector extensions (GCC's and clang's alike), so that
// one byte shuffle turns five 24-bit or four 32-bit pixels.
using Vector16 = uint8_t __attribute__((vector_size(16)));
constexpr size_t vectorBytes = sizeof(Vector16);

[[gnu::always_inline]] inline Vector16 loadVector(const uint8_t* from) {
    Vector16 v;
    std::memcpy(&v, from, vectorBytes);
    return v;
}

[[gnu::always_inline]] inline void storeVector(uint8_t* to, Vector16 v) { std::memcpy(to, &v, vectorBytes); }

template <int bytesPerPixel>
struct Turn;

// Five pixels fill fifteen bytes; the sixteenth is the next pixel's first, passed through.
template <>
struct Turn<3> {
    static constexpr size_t pixels = 5;
    [[gnu::always_inline]] static Vector16 all(Vector16 v) {
        return __builtin_shufflevector(v, v, 2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    }
    // The first pixel turned, over the whole vector: a run's fill, which a 15-byte step continues.
    [[gnu::always_inline]] static Vector16 first(Vector16 v) {
        return __builtin_shufflevector(v, v, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0, 2);
    }
};

template <>
struct Turn<4> {
    static constexpr size_t pixels = 4;
    [[gnu::always_inline]] static Vector16 all(Vector16 v) {
        return __builtin_shufflevector(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    }
    [[gnu::always_inline]] static Vector16 first(Vector16 v) {
        return __builtin_shufflevector(v, v, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3, 2, 1, 0, 3);
    }
};

// Turns count pixels from in to out and writes nothing past them: a vector at a time where the
// processor shuffles bytes, then pixel by pixel. A 24-bit step moves sixteen bytes for its
// fifteen, so it stops while a whole pixel is left beyond its vector.
template <int bytesPerPixel, bool byteShuffles>
[[gnu::always_inline]] inline void turnPixels(uint8_t* __restrict out, const uint8_t* __restrict in, size_t count) {
    constexpr size_t step = Turn<bytesPerPixel>::pixels;
    constexpr size_t reach = (vectorBytes + bytesPerPixel - 1) / bytesPerPixel;
    size_t i = 0;
    if constexpr (byteShuffles) {
        for (; i + reach <= count; i += step)
            storeVector(out + i * bytesPerPixel, Turn<bytesPerPixel>::all(loadVector(in + i * bytesPerPixel)));
    }
    for (; i < count; i++) {
        const uint8_t* from = in + i * bytesPerPixel;
        uint8_t* to = out + i * bytesPerPixel;
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        if constexpr (bytesPerPixel == 4) to[3] = from[3];
    }
}

template <int bytesPerPixel>
[[gnu::always_inline]] inline void fillPixels(uint8_t* out, const uint8_t* value, size_t count) {
    uint8_t turned[bytesPerPixel];
    turnPixels<bytesPerPixel, false>(turned, value, 1);
    for (size_t i = 0; i < count; i++, out += bytesPerPixel) std::memcpy(out, turned, bytesPerPixel);
}

// The file, read a block at a time, so that a packet's few bytes cost a copy rather than a call
// into the C library. It never asks the stream for more than the body can hold (a pipe would
// wait for bytes that never come), and after one short read it asks for nothing more: a stream
// that failed once is not trusted to go on where it left off.
class BlockReader {
public:
    static constexpr size_t blockBytes = 64 * 1024;

    // bodyBytes: what the stream may still give this body, or unknownLength to read only on demand.
    BlockReader(FILE* file, uint64_t bodyBytes) : file_(file), bodyBytes_(bodyBytes) {}

    // At least count bytes (at most a block) ready at data(), unless the stream ends first;
    // returns how many are ready.
    size_t ready(size_t count) {
        if (end_ - begin_ < count && !ended_) refill(count);
        return end_ - begin_;
    }
    const uint8_t* data() const { return block_ + begin_; }
    void consume(size_t count) { begin_ += count; }
    // Whether ready() may ask the stream for more than it needs: only as far as the body's end.
    bool knowsLength() const { return bodyBytes_ != unknownLength; }

private:
    void refill(size_t count) {
        std::memmove(block_, block_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        const size_t room = blockBytes - end_;
        const size_t ask = bodyBytes_ == unknownLength ? count - end_ : size_t(std::min<uint64_t>(room, bodyBytes_));
        const size_t got = std::fread(block_ + end_, 1, ask, file_);
        end_ += got;
        if (bodyBytes_ != unknownLength) bodyBytes_ -= got;
        ended_ = got < ask;
    }

    FILE* file_;
    uint64_t bodyBytes_;
    size_t begin_ = 0, end_ = 0;
    bool ended_ = false;
    // Pictures are read one at a time on the game's one thread, and a block is too big for a
    // comfortable stack frame.
    static inline uint8_t block_[blockBytes];
};

// While every packet, with what a step reads and writes beyond it, fits both what is buffered
// and what is left of the picture, packets need no test but where they end. Four vectors are
// written whatever a packet holds, a run's fill or a raw packet's pixels picked byte by byte
// rather than by a branch: most packets are no longer (20 pixels at 24 bits, 16 at 32). What
// they write past a packet's pixels the next packets write again.
template <int bytesPerPixel>
[[gnu::always_inline]] inline void decodeRoomyPackets(const uint8_t*& in, const uint8_t* lastIn, uint8_t*& out,
                                                      const uint8_t* lastOut) {
    using T = Turn<bytesPerPixel>;
    constexpr size_t step = T::pixels, stepBytes = step * bytesPerPixel;
    constexpr size_t alwaysWritten = 4;  // vectors every packet writes
    while (in <= lastIn && out <= lastOut) {
        const size_t header = in[0];
        const bool run = header >= rawPacketLimit;
        const size_t count = (header & (rawPacketLimit - 1)) + 1;
        const Vector16 fill = T::first(loadVector(in + 1));
        const Vector16 isRun = Vector16{} - uint8_t(run);  // every byte 0xFF for a run
        for (size_t v = 0; v < alwaysWritten; v++)
            storeVector(out + v * stepBytes, isRun ? fill : T::all(loadVector(in + 1 + v * stepBytes)));
        if (count > alwaysWritten * step) [[unlikely]] {
            if (run) {
                for (size_t i = alwaysWritten * step; i < count; i += step) storeVector(out + i * bytesPerPixel, fill);
            } else {
                for (size_t i = alwaysWritten * step; i < count; i += step)
                    storeVector(out + i * bytesPerPixel, T::all(loadVector(in + 1 + i * bytesPerPixel)));
            }
        }
        in += run ? 1 + bytesPerPixel : 1 + (header + 1) * bytesPerPixel;  // a raw header is its count less one
        out += count * bytesPerPixel;
    }
}

// Decodes packets until the picture is complete and returns nullptr, or returns the message of
// the first fault. With pixels nullptr it walks the packets without storing anything.
template <int bytesPerPixel, bool byteShuffles>
[[gnu::always_inline]] inline const char* decodeRunLength(FILE* file, uint64_t bodyBytes, uint64_t pixelCount,
                                                          uint8_t* pixels) {
    BlockReader in(file, bodyBytes);
    uint64_t stored = 0;
    // The fast loop asks for a packet's worth ahead, which only a stream of known length can give
    // without waiting; it leaves the picture's last packets, and a stream's, to the loop below.
    constexpr size_t roomyIn = 1 + mostPixelsPerPacket * bytesPerPixel + vectorBytes;
    constexpr size_t roomyOut = mostPixelsPerPacket * bytesPerPixel + vectorBytes;
    const uint64_t imageSize = pixelCount * bytesPerPixel;
    if (byteShuffles && pixels && in.knowsLength() && imageSize >= roomyOut) {
        uint8_t* out = pixels;
        const uint8_t* const lastOut = pixels + (imageSize - roomyOut);
        for (size_t buffered; out <= lastOut && (buffered = in.ready(roomyIn)) >= roomyIn;) {
            const uint8_t* const start = in.data();
            const uint8_t* at = start;
            decodeRoomyPackets<bytesPerPixel>(at, start + (buffered - roomyIn), out, lastOut);
            in.consume(size_t(at - start));
        }
        stored = uint64_t(out - pixels) / bytesPerPixel;
    }
    while (stored < pixelCount) {
        if (in.ready(1) < 1) return "Could not read RLE header";
        const int header = in.data()[0];
        in.consume(1);
        if (header < rawPacketLimit) {
            const uint32_t count = uint32_t(header) + 1;
            const size_t bytes = size_t(count) * bytesPerPixel;
            if (in.ready(bytes) >= bytes && pixelCount - stored >= count) {
                if (pixels) turnPixels<bytesPerPixel, byteShuffles>(pixels + stored * bytesPerPixel, in.data(), count);
                in.consume(bytes);
                stored += count;
                continue;
            }
            // The packet ends the stream or overfills the picture: find which comes first.
            for (uint32_t i = 0; i < count; i++) {
                if (in.ready(bytesPerPixel) < bytesPerPixel) return "Could not read image data";
                if (stored == pixelCount) return "Too many pixels read";
                if (pixels) turnPixels<bytesPerPixel, false>(pixels + stored * bytesPerPixel, in.data(), 1);
                in.consume(bytesPerPixel);
                stored++;
            }
        } else {
            if (in.ready(bytesPerPixel) < bytesPerPixel) return "Could not read from file";
            const uint32_t count = uint32_t(header - runHeaderBias);
            if (pixelCount - stored < count) return "Too many pixels read";
            if (pixels) fillPixels<bytesPerPixel>(pixels + stored * bytesPerPixel, in.data(), count);
            in.consume(bytesPerPixel);
            stored += count;
        }
    }
    return nullptr;
}

// Through a block that stays in the cache, so each pixel is written once, already turned.
template <int bytesPerPixel, bool byteShuffles>
[[gnu::always_inline]] inline const char* decodePlain(FILE* file, uint64_t pixelCount, uint8_t* pixels) {
    BlockReader in(file, pixelCount * bytesPerPixel);
    constexpr size_t pixelsPerBlock = BlockReader::blockBytes / bytesPerPixel;
    for (uint64_t done = 0; done < pixelCount;) {
        const size_t count = size_t(std::min<uint64_t>(pixelsPerBlock, pixelCount - done));
        const size_t bytes = count * bytesPerPixel;
        if (in.ready(bytes) < bytes) return "Could not read image data";
        turnPixels<bytesPerPixel, byteShuffles>(pixels + done * bytesPerPixel, in.data(), count);
        in.consume(bytes);
        done += count;
    }
    return nullptr;
}

// One body, either kind, at either pixel size.
struct Body {
    bool runLength;
    uint32_t bytesPerPixel;
    uint64_t bodyBytes;  // run-length only: what the stream holds after the info header, or unknownLength
    uint64_t pixelCount;
    uint8_t* pixels;     // nullptr: walk a run-length body without storing it
};

template <bool byteShuffles>
[[gnu::always_inline]] inline const char* decodeBody(FILE* file, const Body& body) {
    if (body.bytesPerPixel == 3)
        return body.runLength ? decodeRunLength<3, byteShuffles>(file, body.bodyBytes, body.pixelCount, body.pixels)
                              : decodePlain<3, byteShuffles>(file, body.pixelCount, body.pixels);
    return body.runLength ? decodeRunLength<4, byteShuffles>(file, body.bodyBytes, body.pixelCount, body.pixels)
                          : decodePlain<4, byteShuffles>(file, body.pixelCount, body.pixels);
}

#if defined(__x86_64__) || defined(__i386__)
// The x86-64 baseline has no byte shuffle (SSE2 would spend a dozen instructions on one), so the
// loops are compiled once more for AVX2, where a vector's turn is one instruction, and that copy
// is taken where the processor has it. Without it the pixels go one at a time, as they do at the
// end of every packet. Both copies run the same packet loop below the roomy one.
const char* decodeBodyBaseline(FILE* file, const Body& body) { return decodeBody<false>(file, body); }

[[gnu::target("avx2")]] const char* decodeBodyAvx2(FILE* file, const Body& body) { return decodeBody<true>(file, body); }

const char* decode(FILE* file, const Body& body) {
    static const bool hasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return hasAvx2 ? decodeBodyAvx2(file, body) : decodeBodyBaseline(file, body);
}
#else
const char* decode(FILE* file, const Body& body) { return decodeBody<true>(file, body); }
#endif

}  // namespace

// Opens path only when it is a regular file, or returns nullptr. The open does not block, so a
// FIFO with no writer cannot hold the game there; reads block again once the file is known to
// be regular. No descriptor outlives a refusal.
static FILE* openRegularFile(const char* path) {
#ifdef _WIN32
    FILE* file = openRegularFileForReading(path);  // Windows has no FIFOs to wait on
    if (!file) return nullptr;
#else
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return nullptr;
    }
#endif
    // The reader reads through a block of its own: the stream's buffer would only add a copy and
    // a read for every block.
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

bool readTgaFile(TextureImage& image, const char* path) {
    image.pixels = nullptr;
    FILE* file = openRegularFile(path);
    if (!file) {
        showMessage("Could not open texture file", errorCaption, MessageOk);
        return false;
    }
    return readTgaStream(image, file);
}

bool readTgaStream(TextureImage& image, FILE* file) {
    image.pixels = nullptr;
    uint8_t header[tgaHeaderBytes];
    if (std::fread(header, 1, tgaHeaderBytes, file) != tgaHeaderBytes) return fail(file, "Could not read file header");
    if (std::memcmp(header, plainTgaTemplate, tgaHeaderBytes) == 0) return readTgaPlainBody(image, file);
    if (std::memcmp(header, runLengthTgaTemplate, tgaHeaderBytes) == 0) return readTgaRunLengthBody(image, file);
    showMessage("TGA file be type 2 or type 10 ", "Invalid Image", MessageOk);
    std::fclose(file);
    return false;
}

bool readTgaPlainBody(TextureImage& image, FILE* file) {
    image.pixels = nullptr;
    BodyLayout layout;
    if (!readInfoHeader(image, file, layout)) return false;
    // An 18-byte file may claim 17 GB: one too short for its block fails before anything is reserved.
    if (bytesLeftIn(file) < layout.imageSize) return fail(file, "Could not read image data");
    if (!allocatePixels(image, file, layout.imageSize)) return false;
    if (const char* fault = decode(file, {false, layout.bytesPerPixel, 0, layout.pixelCount, image.pixels}))
        return failAndRelease(image, file, fault);
    std::fclose(file);
    return true;
}

bool readTgaRunLengthBody(TextureImage& image, FILE* file) {
    image.pixels = nullptr;
    BodyLayout layout;
    if (!readInfoHeader(image, file, layout)) return false;
    // A packet fills at most 128 pixels and takes at least a header byte and one value, so a file
    // shorter than that for the whole picture cannot complete it: walk its packets without storing
    // them, for the message the decoder would reach, and reserve nothing.
    uint64_t leastPackets = (layout.pixelCount + mostPixelsPerPacket - 1) / mostPixelsPerPacket;
    const uint64_t bodyBytes = bytesLeftIn(file);
    if (bodyBytes < leastPackets * (1 + layout.bytesPerPixel)) {
        const char* fault = decode(file, {true, layout.bytesPerPixel, bodyBytes, layout.pixelCount, nullptr});
        return fail(file, fault ? fault : "Could not read RLE header");  // never nullptr: too few bytes to finish
    }
    if (!allocatePixels(image, file, layout.imageSize)) return false;
    if (const char* fault = decode(file, {true, layout.bytesPerPixel, bodyBytes, layout.pixelCount, image.pixels}))
        return failAndRelease(image, file, fault);
    std::fclose(file);
    return true;
}
