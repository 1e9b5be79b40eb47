// tga_fuzz.cpp -- feeds arbitrary bytes to the TGA reader through a memory stream
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "assets/tga.h"
#include "platform/message.h"

// No cap on the size a header declares: the reader itself must refuse a file too short for it,
// which -malloc_limit_mb (tools/fuzz/run-fuzz.sh) holds it to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // a memory stream cannot be empty; the tests cover the empty file
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    MessageCapture capture;
    beginMessageCapture(capture);
    TextureImage image;
    bool ok = readTgaStream(image, file);
    endMessageCapture();

    // A success shows nothing and holds the whole picture; a failure shows one message and holds nothing.
    if (ok != (capture.count == 0)) std::abort();
    if (!ok && image.pixels) std::abort();
    if (ok) {
        size_t bytes = size_t(image.width) * image.height * (image.bitsPerPixel / 8);
        volatile uint8_t sum = 0;
        for (size_t at = 0; at < bytes; at++) sum = uint8_t(sum + image.pixels[at]);  // every byte must be ours
        std::free(image.pixels);
    }
    return 0;
}
