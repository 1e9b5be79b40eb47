// tga.cpp -- reads uncompressed and run-length TGA pictures into a TextureImage
#include "assets/tga.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/message.h"

constexpr int tgaHeaderBytes = 12;  // ID length, colour-map type, image type, colour-map fields, origin
constexpr int tgaInfoBytes = 6;     // width, height, depth, descriptor
constexpr int maxBytesPerPixel = 4;
constexpr int rawPacketLimit = 128;    // a packet header below this starts a raw packet
constexpr int runHeaderBias = 127;     // a run packet's header is 127 + its pixel count
constexpr int mostPixelsPerPacket = 128;
constexpr uint64_t unknownLength = UINT64_MAX;

// Bytes 0 to 11 of the only two kinds of file we read: no ID, no colour map, zero origin.
static const uint8_t plainTgaTemplate[tgaHeaderBytes] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
static const uint8_t runLengthTgaTemplate[tgaHeaderBytes] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

static const char* const errorCaption = "ERROR";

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

static bool allocatePixels(TextureImage& image, FILE* file, uint64_t imageSize) {
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        if (imageSize > SIZE_MAX) return fail(file, "Could not allocate memory for image");
    }
    image.pixels = static_cast<uint8_t*>(std::malloc(size_t(imageSize)));
    if (!image.pixels) return fail(file, "Could not allocate memory for image");
    return true;
}

// File order is BGR(A); the texture wants RGB(A). One loop for each pixel size, so that each
// has a fixed stride the compiler can unroll (and vectorise, for four bytes).
static void copySwapped(uint8_t* __restrict out, const uint8_t* __restrict in, size_t pixelCount,
                        uint32_t bytesPerPixel) {
    if (bytesPerPixel == 4) {
        for (size_t i = 0; i < pixelCount; i++, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    } else {
        for (size_t i = 0; i < pixelCount; i++, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
}

namespace {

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

}  // namespace

// Decodes packets until the picture is complete and returns nullptr, or returns the message of
// the first fault. With pixels nullptr it walks the packets without storing anything.
static const char* decodeRunLength(FILE* file, uint64_t bodyBytes, uint32_t bytesPerPixel, uint64_t pixelCount,
                                   uint8_t* pixels) {
    BlockReader in(file, bodyBytes);
    uint64_t stored = 0;
    while (stored < pixelCount) {
        if (in.ready(1) < 1) return "Could not read RLE header";
        const int header = in.data()[0];
        in.consume(1);
        if (header < rawPacketLimit) {
            const uint32_t count = uint32_t(header) + 1;
            const size_t bytes = size_t(count) * bytesPerPixel;
            if (in.ready(bytes) >= bytes && pixelCount - stored >= count) {
                if (pixels) copySwapped(pixels + stored * bytesPerPixel, in.data(), count, bytesPerPixel);
                in.consume(bytes);
                stored += count;
                continue;
            }
            // The packet ends the stream or overfills the picture: find which comes first.
            for (uint32_t i = 0; i < count; i++) {
                if (in.ready(bytesPerPixel) < bytesPerPixel) return "Could not read image data";
                if (stored == pixelCount) return "Too many pixels read";
                if (pixels) copySwapped(pixels + stored * bytesPerPixel, in.data(), 1, bytesPerPixel);
                in.consume(bytesPerPixel);
                stored++;
            }
        } else {
            if (in.ready(bytesPerPixel) < bytesPerPixel) return "Could not read from file";
            const uint32_t count = uint32_t(header - runHeaderBias);
            if (pixelCount - stored < count) return "Too many pixels read";
            if (pixels) {
                uint8_t value[maxBytesPerPixel];
                copySwapped(value, in.data(), 1, bytesPerPixel);
                uint8_t* out = pixels + stored * bytesPerPixel;
                for (uint32_t i = 0; i < count; i++, out += bytesPerPixel) std::memcpy(out, value, bytesPerPixel);
            }
            in.consume(bytesPerPixel);
            stored += count;
        }
    }
    return nullptr;
}

// Opens path only when it is a regular file, or returns nullptr. The open does not block, so a
// FIFO with no writer cannot hold the game there; reads block again once the file is known to
// be regular. No descriptor outlives a refusal.
static FILE* openRegularFile(const char* path) {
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
    if (!file) close(fd);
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
    // Through a block that stays in the cache, so each pixel is written once, already turned.
    BlockReader in(file, layout.imageSize);
    const size_t pixelsPerBlock = BlockReader::blockBytes / layout.bytesPerPixel;
    for (uint64_t done = 0; done < layout.pixelCount;) {
        const size_t count = size_t(std::min<uint64_t>(pixelsPerBlock, layout.pixelCount - done));
        const size_t bytes = count * layout.bytesPerPixel;
        if (in.ready(bytes) < bytes) return failAndRelease(image, file, "Could not read image data");
        copySwapped(image.pixels + done * layout.bytesPerPixel, in.data(), count, layout.bytesPerPixel);
        in.consume(bytes);
        done += count;
    }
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
        const char* fault = decodeRunLength(file, bodyBytes, layout.bytesPerPixel, layout.pixelCount, nullptr);
        return fail(file, fault ? fault : "Could not read RLE header");  // never nullptr: too few bytes to finish
    }
    if (!allocatePixels(image, file, layout.imageSize)) return false;
    if (const char* fault = decodeRunLength(file, bodyBytes, layout.bytesPerPixel, layout.pixelCount, image.pixels))
        return failAndRelease(image, file, fault);
    std::fclose(file);
    return true;
}
