// tga.cpp -- reads uncompressed and run-length TGA pictures into a TextureImage
#include "assets/tga.h"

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

// Stores one pixel as read from the file (BGR(A)) as RGB(A); with no memory it only counts.
static void storePixel(uint8_t* pixels, uint64_t index, const uint8_t* value, uint32_t bytesPerPixel) {
    if (!pixels) return;
    uint8_t* out = pixels + index * bytesPerPixel;
    out[0] = value[2];
    out[1] = value[1];
    out[2] = value[0];
    if (bytesPerPixel == 4) out[3] = value[3];
}

// Decodes packets until the picture is complete and returns nullptr, or returns the message of
// the first fault. With pixels nullptr it walks the packets without storing anything.
static const char* decodeRunLength(FILE* file, uint32_t bytesPerPixel, uint64_t pixelCount, uint8_t* pixels) {
    uint8_t value[maxBytesPerPixel];
    uint64_t stored = 0;
    while (stored < pixelCount) {
        int header = std::fgetc(file);
        if (header == EOF) return "Could not read RLE header";
        if (header < rawPacketLimit) {
            for (int i = 0; i <= header; i++) {
                if (std::fread(value, 1, bytesPerPixel, file) != bytesPerPixel) return "Could not read image data";
                if (stored == pixelCount) return "Too many pixels read";
                storePixel(pixels, stored++, value, bytesPerPixel);
            }
        } else {
            if (std::fread(value, 1, bytesPerPixel, file) != bytesPerPixel) return "Could not read from file";
            for (int i = 0; i < header - runHeaderBias; i++) {
                if (stored == pixelCount) return "Too many pixels read";
                storePixel(pixels, stored++, value, bytesPerPixel);
            }
        }
    }
    return nullptr;
}

bool readTgaFile(TextureImage& image, const char* path) {
    image.pixels = nullptr;
    FILE* file = std::fopen(path, "rb");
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
    if (std::fread(image.pixels, 1, layout.imageSize, file) != layout.imageSize)
        return failAndRelease(image, file, "Could not read image data");
    for (uint64_t at = 0; at < layout.imageSize; at += layout.bytesPerPixel) {
        uint8_t blue = image.pixels[at];
        image.pixels[at] = image.pixels[at + 2];
        image.pixels[at + 2] = blue;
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
    if (bytesLeftIn(file) < leastPackets * (1 + layout.bytesPerPixel)) {
        const char* fault = decodeRunLength(file, layout.bytesPerPixel, layout.pixelCount, nullptr);
        return fail(file, fault ? fault : "Could not read RLE header");  // nullptr only if the file grew meanwhile
    }
    if (!allocatePixels(image, file, layout.imageSize)) return false;
    if (const char* fault = decodeRunLength(file, layout.bytesPerPixel, layout.pixelCount, image.pixels))
        return failAndRelease(image, file, fault);
    std::fclose(file);
    return true;
}
