// tga_test.cpp -- the TGA reader on small files made here: pixels, every refusal, short files, memory
#include "assets/tga.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message.h"
#include "support/child.h"
#include "support/flaky_stream.h"

// A picture too large for memory must reach the reader as a failed allocation, as it does
// without the sanitizer, not end the process.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVENNA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TARVENNA_ASAN)
// Builds TGA files byte by byte, passes them to readTgaFile or readTgaStream, and compares the
// pixels, picture fields and captured messages with what each case expects. Small byte helpers and
// largePicture feed the case tables; the fixture writes a case into a temporary folder shared by
// the suite and reads it back between beginMessageCapture and endMessageCapture. Reads that might
// exhaust memory or wait forever run in a child process, which reports back as a string or an exit
// status. Expected pixels are built beside the file bytes, so the two must stay in the same order.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

using Bytes = std::vector<uint8_t>;

// The image type is byte 2 of the header. The refusal table puts 1, 3, 9 and 11 in the same place.
constexpr uint8_t plainType = 2;
constexpr uint8_t runLengthType = 10;
// The most a 16-bit size field can hold. Squared at 4 bytes a pixel it claims 17,179,344,900
// bytes, about 16 GiB, far above childAddressRoom.
constexpr uint16_t largestSide = 65535;
// Room a child process may add to its address space: plenty for reading a small file, far too
// little for a picture as large as the header claims.
constexpr uint64_t childAddressRoom = uint64_t(512) << 20;

// The left operand is taken by value, so a header held in a variable can start many cases
// unchanged. Bytes is only an alias for a std type, so argument-dependent lookup does not search
// this scope; code in a namespace with its own operator+ would not find this one.
static Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Copies the growing result on each turn, so the cost rises with the square of count. The counts
// used here stay at 128 or below.
static Bytes repeated(size_t count, const Bytes& part) {
    Bytes out;
    for (size_t i = 0; i < count; i++) out = out + part;
    return out;
}

// The 18 bytes before the pixels of a file the reader accepts.
static Bytes tgaHeader(uint8_t type, uint16_t width, uint16_t height, uint8_t bits, uint8_t descriptor = 0) {
    // Width and height are stored low byte first: a width of 256 becomes the bytes 0, 1 at offsets
    // 12 and 13. Apart from the type, the first twelve bytes are zero, and the refusal cases set
    // them one at a time.
    return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width & 0xFF), uint8_t(width >> 8),
            uint8_t(height & 0xFF), uint8_t(height >> 8), bits, descriptor};
}

// Works on a copy, so one valid header can be spoiled in a different way by each case. The index
// is not checked and must lie inside the bytes.
static Bytes withByte(Bytes bytes, size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// Count must not exceed the size: resize would then pad with zeros instead of cutting, and the
// case would no longer be a short file.
static Bytes firstBytes(Bytes bytes, size_t count) {
    bytes.resize(count);
    return bytes;
}

// A TGA 2.0 footer: extension and developer offsets, then the signature.
static Bytes tgaFooter() {
    // sizeof counts the terminating zero, which belongs to the signature: 17 characters and the
    // zero make 18, so the footer is 8 + 18 = 26 bytes.
    constexpr char signature[] = "TRUEVISION-XFILE.";
    constexpr size_t offsetBytes = 8;
    Bytes footer(offsetBytes + sizeof signature, 0);
    std::memcpy(footer.data() + offsetBytes, signature, sizeof signature);
    return footer;
}

// A picture several times the reader's 64 KB block, so that packets and pixels straddle its
// refills: 256 x 125 pixels, each different from the one before, in groups of a 97-pixel raw
// packet and a 31-pixel run when run-length encoded.
constexpr int largeWidth = 256, largeHeight = 125;
// One group is 97 + 31 = 128 pixels, and 256 x 125 = 32000 pixels are exactly 250 groups. Keep the
// division exact when changing these numbers, or the last group would run past the picture;
// neither packet may exceed the 128 pixels its header can count.
constexpr int largeRawPixels = 97, largeRunPixels = 31;

// The byte stream and the pixels expected from it, made together. groupBytes stays 0 for a plain
// picture, so cut offsets can be computed from it only for a run-length one.
struct LargePicture {
    Bytes file;
    Bytes pixels;        // as the reader must leave them
    size_t groupBytes;   // file bytes of one raw packet and its run
};

// Bits must be 24 or 32. The seed is fixed and unsigned arithmetic wraps, so each call with the
// same arguments gives the same bytes and a failure can be repeated.
static LargePicture largePicture(uint8_t type, uint8_t bits) {
    const int bytesPerPixel = bits / 8;
    LargePicture picture{tgaHeader(type, largeWidth, largeHeight, bits), {}, 0};
    uint32_t seed = 12345;
    // Does two things at once: records the expected RGB(A) pixel and returns the same pixel as
    // BGR(A) file bytes. Call it once per stored pixel, in file order, or the file and the
    // expectation drift apart.
    auto nextPixel = [&] {
        seed = seed * 1103515245u + 12345u;
        const uint8_t bgra[4] = {uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed)};
        picture.pixels.insert(picture.pixels.end(), {bgra[2], bgra[1], bgra[0]});
        if (bytesPerPixel == 4) picture.pixels.push_back(bgra[3]);
        return Bytes(bgra, bgra + bytesPerPixel);
    };
    auto append = [&](const Bytes& bytes) { picture.file.insert(picture.file.end(), bytes.begin(), bytes.end()); };
    const int pixelCount = largeWidth * largeHeight;
    if (type == plainType) {
        for (int i = 0; i < pixelCount; i++) append(nextPixel());
        return picture;
    }
    // Two packet headers, 97 raw pixels and one run value: 2 + 98 * 3 = 296 bytes at 24 bits, 2 +
    // 98 * 4 = 394 at 32.
    picture.groupBytes = 2 + size_t(largeRawPixels + 1) * bytesPerPixel;
    for (int done = 0; done < pixelCount; done += largeRawPixels + largeRunPixels) {
        // A packet header holds the count minus one, with the high bit clear for raw pixels: 96
        // announces 97.
        picture.file.push_back(largeRawPixels - 1);
        for (int i = 0; i < largeRawPixels; i++) append(nextPixel());
        // The high bit marks a run: 0x80 + 30 = 0x9E announces 31 copies of the one value that
        // follows.
        picture.file.push_back(0x80 + largeRunPixels - 1);
        // The file stores a single value for the whole run, and nextPixel has already recorded one
        // expected pixel for it, which is why the loop below counts from 1.
        const Bytes value = nextPixel();
        append(value);
        for (int i = 1; i < largeRunPixels; i++)
            picture.pixels.insert(picture.pixels.end(), picture.pixels.end() - bytesPerPixel, picture.pixels.end());
    }
    return picture;
}

// The iterator's own descriptor on the directory is counted too. It is there in every call, so it
// cancels out when two counts are compared; the number alone is one too high.
static int openFileCount() {
    int count = 0;
    for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

// What one read left behind. Text, caption and style describe the first message and keep their
// defaults if none was shown. After read returns, image.pixels points to freed memory, so compare
// the pixels copy instead.
struct ReadOutcome {
    bool ok = false;
    int messages = 0;
    std::string text;
    std::string caption;
    unsigned style = 0;
    TextureImage image;
    Bytes pixels;  // copied out, so the reader's memory is released at once
    bool pixelsLeftBehind = false;
};

class TgaReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/tarvenna-tga-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    // Runs once after the last test and also takes away the FIFO and the directory that one test
    // creates, as well as sparse files left by a skipped test.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // The stream is a temporary that closes at the end of its statement, so the bytes are flushed
    // before the path is handed out. Writing the same name again replaces the earlier file.
    static std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = folder + "/" + name + ".tga";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    // Reads path with messages captured, checking that the reader closed what it opened.
    static ReadOutcome read(const std::string& path) {
        ReadOutcome outcome;
        MessageCapture capture;
        int filesBefore = openFileCount();
        beginMessageCapture(capture);
        outcome.ok = readTgaFile(outcome.image, path.c_str());
        endMessageCapture();
        EXPECT_EQ(openFileCount(), filesBefore) << "the file was left open";
        outcome.messages = capture.count;
        // Only the first message is kept, and it may be looked at only if there was one; the count
        // is what reveals a second.
        if (capture.count > 0) {
            outcome.text = capture.messages[0].text;
            outcome.caption = capture.messages[0].caption;
            outcome.style = capture.messages[0].style;
        }
        if (outcome.ok) {
            // Starting from size_t keeps the whole product in that type. A 2 x 2 picture at 24
            // bits gives 2 * 2 * 3 = 12 bytes.
            size_t size = size_t(outcome.image.width) * outcome.image.height * (outcome.image.bitsPerPixel / 8);
            outcome.pixels.assign(outcome.image.pixels, outcome.image.pixels + size);
        } else {
            // Must be noted before the free below, since afterwards the pointer says nothing about
            // what the reader left.
            outcome.pixelsLeftBehind = outcome.image.pixels != nullptr;
        }
        // free ignores null, so one call serves both outcomes. It also ties the reader to the
        // malloc family for its pixel buffer.
        std::free(outcome.image.pixels);
        return outcome;
    }

    // Static because the suite-wide setup and the static helpers use it without a fixture object;
    // all tests share it, so their file names must not clash.
    static inline std::string folder;
};

struct PictureCase {
    const char* name;
    Bytes file;
    uint32_t width, height, bits;
    GLenum format;
    Bytes pixels;  // as they must be in memory: rows in file order, RGB(A)
};

TEST_F(TgaReaderTest, picturesLoadAsRgbInFileRowOrderWhateverFollowsThem) {
    // Files hold BGR(A) and memory RGB(A), so 10, 20, 30 is expected as 30, 20, 10. In the 3 x 2
    // run-length case, 0x01 opens a raw packet of two pixels, 0x82 a run of three that begins on
    // the last pixel of the first row and goes on into the second, and 0x00 one raw pixel: 2 + 3 +
    // 1 = 6.
    const PictureCase cases[] = {
        {"plain 24-bit, top-left descriptor not flipped, footer ignored",
         tgaHeader(plainType, 2, 2, 24, 0x20) + Bytes{10, 20, 30, 1, 2, 3, 4, 5, 6, 7, 8, 9} + tgaFooter(), 2, 2, 24,
         GL_RGB, {30, 20, 10, 3, 2, 1, 6, 5, 4, 9, 8, 7}},
        {"plain 32-bit keeps alpha in place",
         tgaHeader(plainType, 2, 1, 32, 0x08) + Bytes{10, 20, 30, 40, 50, 60, 70, 80} + tgaFooter(), 2, 1, 32,
         GL_RGBA, {30, 20, 10, 40, 70, 60, 50, 80}},
        {"run-length 24-bit: raw, a run across the row end, raw; bytes after the last packet ignored",
         tgaHeader(runLengthType, 3, 2, 24, 0x20) + Bytes{0x01, 10, 20, 30, 1, 2, 3} + Bytes{0x82, 4, 5, 6} +
             Bytes{0x00, 7, 8, 9} + tgaFooter(),
         3, 2, 24, GL_RGB, {30, 20, 10, 3, 2, 1, 6, 5, 4, 6, 5, 4, 6, 5, 4, 9, 8, 7}},
        {"run-length 32-bit keeps alpha in place",
         tgaHeader(runLengthType, 2, 2, 32) + Bytes{0x80, 10, 20, 30, 40} + Bytes{0x81, 1, 2, 3, 4} +
             Bytes{0x00, 5, 6, 7, 8} + Bytes{0xFF, 0xFF},
         2, 2, 32, GL_RGBA, {30, 20, 10, 40, 3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8}},
        {"run-length file ending exactly after the packet that completes it",
         tgaHeader(runLengthType, 10, 10, 24) + Bytes{0x80 + 99, 10, 20, 30}, 10, 10, 24, GL_RGB,
         repeated(100, {30, 20, 10})},
        {"run-length file as short as an encoding can be: two full runs",
         tgaHeader(runLengthType, 16, 16, 32) + Bytes{0xFF, 1, 2, 3, 4, 0xFF, 5, 6, 7, 8}, 16, 16, 32, GL_RGBA,
         repeated(128, {3, 2, 1, 4}) + repeated(128, {7, 6, 5, 8})},
    };
    // The cases below pick these by position, so the order has to agree with the bits and formats
    // written there.
    const LargePicture large[] = {largePicture(plainType, 24), largePicture(plainType, 32),
                                  largePicture(runLengthType, 24), largePicture(runLengthType, 32)};
    const PictureCase largeCases[] = {
        {"plain 24-bit over several blocks", large[0].file, largeWidth, largeHeight, 24, GL_RGB, large[0].pixels},
        {"plain 32-bit over several blocks", large[1].file, largeWidth, largeHeight, 32, GL_RGBA, large[1].pixels},
        {"run-length 24-bit with packets across blocks", large[2].file, largeWidth, largeHeight, 24, GL_RGB,
         large[2].pixels},
        {"run-length 32-bit with packets across blocks", large[3].file, largeWidth, largeHeight, 32, GL_RGBA,
         large[3].pixels},
    };
    int index = 0;
    std::vector<PictureCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(largeCases), std::end(largeCases));
    for (const PictureCase& c : all) {
        SCOPED_TRACE(c.name);
        ReadOutcome outcome = read(write("picture" + std::to_string(index++), c.file));
        // Stops the test at the first picture that fails to load, because its fields and pixels
        // would then mean nothing.
        ASSERT_TRUE(outcome.ok) << outcome.text;
        EXPECT_EQ(outcome.messages, 0);
        EXPECT_EQ(outcome.image.width, c.width);
        EXPECT_EQ(outcome.image.height, c.height);
        EXPECT_EQ(outcome.image.bitsPerPixel, c.bits);
        EXPECT_EQ(outcome.image.format, c.format);
        EXPECT_EQ(outcome.pixels, c.pixels);
    }
}

// Caption may be left out of a case and is then "ERROR"; the cases about the first twelve header
// bytes name "Invalid Image" instead.
struct RefusalCase {
    const char* name;
    Bytes file;
    const char* text;
    const char* caption = "ERROR";
};

TEST_F(TgaReaderTest, everyRefusalShowsOneMessageAndKeepsNoMemory) {
    // Compared character for character, so the trailing space matters.
    const char* const wrongType = "TGA file be type 2 or type 10 ";
    const Bytes plain = tgaHeader(plainType, 2, 2, 24);
    const Bytes plainBody = repeated(4, {1, 2, 3});
    // The texts pin down where reading must stop: 11 bytes fail in the 12-byte first part of the
    // header, 12 or 17 bytes in the six that follow. Files marked too short for their size hold
    // fewer bytes than any encoding needs: 200 pixels take at least two packets of 4 bytes, yet
    // the message must still be the one for the exact spot. For overruns, 0x80 + 98 is a run of 99
    // in a picture of 100, so the next run of two is one too many.
    const RefusalCase cases[] = {
        {"empty file", {}, "Could not read file header"},
        {"eleven header bytes", firstBytes(plain, 11), "Could not read file header"},
        {"image ID present", withByte(plain, 0, 1) + plainBody, wrongType, "Invalid Image"},
        {"colour map present", withByte(plain, 1, 1) + plainBody, wrongType, "Invalid Image"},
        {"colour-map fields not zero", withByte(plain, 5, 1) + plainBody, wrongType, "Invalid Image"},
        {"x origin not zero", withByte(plain, 8, 1) + plainBody, wrongType, "Invalid Image"},
        {"y origin not zero", withByte(plain, 11, 1) + plainBody, wrongType, "Invalid Image"},
        {"type 1 (colour-mapped)", withByte(plain, 2, 1) + plainBody, wrongType, "Invalid Image"},
        {"type 3 (grey)", withByte(plain, 2, 3) + plainBody, wrongType, "Invalid Image"},
        {"type 9 (run-length colour-mapped)", withByte(plain, 2, 9) + plainBody, wrongType, "Invalid Image"},
        {"type 11 (run-length grey)", withByte(plain, 2, 11) + plainBody, wrongType, "Invalid Image"},
        {"plain info header short", firstBytes(plain, 17), "Could not read info header"},
        {"run-length info header short", firstBytes(tgaHeader(runLengthType, 2, 2, 24), 12),
         "Could not read info header"},
        {"plain 16-bit", tgaHeader(plainType, 2, 2, 16) + Bytes(8, 0), "Invalid texture information"},
        {"run-length 16-bit", tgaHeader(runLengthType, 2, 2, 16) + Bytes{0x83, 0, 0}, "Invalid texture information"},
        {"8-bit", tgaHeader(plainType, 2, 2, 8) + Bytes(4, 0), "Invalid texture information"},
        {"zero width", tgaHeader(plainType, 0, 2, 24) + plainBody, "Invalid texture information"},
        {"zero height", tgaHeader(runLengthType, 2, 0, 32) + Bytes{0x83, 1, 2, 3, 4}, "Invalid texture information"},
        {"plain block one byte short", plain + firstBytes(plainBody, plainBody.size() - 1), "Could not read image data"},
        {"plain block missing", plain, "Could not read image data"},
        {"run-length with no packet", tgaHeader(runLengthType, 2, 2, 24), "Could not read RLE header"},
        {"run-length ending one packet early", tgaHeader(runLengthType, 2, 2, 24) + Bytes{0x81, 1, 2, 3},
         "Could not read RLE header"},
        {"run-length ending one packet early, too short for its size",
         tgaHeader(runLengthType, 200, 1, 24) + Bytes{0xFF, 1, 2, 3}, "Could not read RLE header"},
        {"raw packet pixel short", tgaHeader(runLengthType, 2, 2, 24) + Bytes{0x03, 1, 2, 3, 4, 5, 6, 7},
         "Could not read image data"},
        {"raw packet pixel short, too short for its size", tgaHeader(runLengthType, 200, 1, 24) + Bytes{0x7F, 1, 2},
         "Could not read image data"},
        {"run packet value short", tgaHeader(runLengthType, 2, 2, 32) + Bytes{0x81, 1, 2, 3, 4, 0x81, 1, 2, 3},
         "Could not read from file"},
        {"run packet value short, too short for its size", tgaHeader(runLengthType, 2, 2, 32) + Bytes{0x83, 1, 2, 3},
         "Could not read from file"},
        {"one run of 128 into 100 pixels", tgaHeader(runLengthType, 10, 10, 32) + Bytes{0xFF, 1, 2, 3, 4},
         "Too many pixels read"},
        {"a run past the last few pixels", tgaHeader(runLengthType, 10, 10, 24) + Bytes{0x80 + 98, 1, 2, 3, 0x81, 4, 5, 6},
         "Too many pixels read"},
        {"raw packet past the end", tgaHeader(runLengthType, 2, 1, 24) + Bytes{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         "Too many pixels read"},
    };
    // Cut past the first block: inside a raw packet, inside a run's value, between two packets.
    const LargePicture large = largePicture(runLengthType, 32);
    // 200 groups of 394 bytes after the 18-byte header give offset 78818, beyond the first 65536
    // bytes.
    const size_t farGroup = 18 + 200 * large.groupBytes;
    // Steps over the raw header, its 97 * 4 = 388 bytes and the run header: 78818 + 1 + 388 + 1 =
    // 79208, the first byte of the run's value.
    const size_t runValue = farGroup + 1 + largeRawPixels * 4 + 1;
    // The first cut leaves 50 whole raw pixels and two bytes of the next, the second three of a
    // value's four bytes. The third ends exactly after 201 groups, or 25728 of 32000 pixels, so
    // the next packet header is what is lacking. The plain file loses the last byte of its 30000th
    // pixel.
    const RefusalCase largeCases[] = {
        {"large run-length cut inside a raw packet", firstBytes(large.file, farGroup + 1 + 50 * 4 + 2),
         "Could not read image data"},
        {"large run-length cut inside a run's value", firstBytes(large.file, runValue + 3), "Could not read from file"},
        {"large run-length cut between packets", firstBytes(large.file, farGroup + large.groupBytes),
         "Could not read RLE header"},
        {"large plain cut in its last block", firstBytes(largePicture(plainType, 24).file, 18 + 3 * 30000 - 1),
         "Could not read image data"},
    };
    int index = 0;
    std::vector<RefusalCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(largeCases), std::end(largeCases));
    for (const RefusalCase& c : all) {
        SCOPED_TRACE(c.name);
        ReadOutcome outcome = read(write("refused" + std::to_string(index++), c.file));
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.messages, 1);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.caption, c.caption);
        EXPECT_EQ(outcome.style, unsigned(MessageOk));
        EXPECT_FALSE(outcome.pixelsLeftBehind);
    }
}

// Going through read also checks that a failed open leaves no descriptor behind.
TEST_F(TgaReaderTest, missingFileIsReportedAsUnopenable) {
    ReadOutcome outcome = read(folder + "/no-such-picture.tga");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.messages, 1);
    EXPECT_EQ(outcome.text, "Could not open texture file");
    EXPECT_EQ(outcome.caption, "ERROR");
    EXPECT_EQ(outcome.style, unsigned(MessageOk));
}

// The kernel gives VmSize in kilobytes. substr(7) drops the label, stoull skips the blanks and
// stops before the unit, and the factor turns the number into bytes. Without such a line the
// result is 0.
static uint64_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Reads path in a child process whose address space may grow by childAddressRoom only, so that
// reserving what a huge header claims fails there (or kills it, under the sanitizer), and returns
// the one message the child saw, or what went wrong with it.
static std::string messageOfReadInSmallAddressSpace(const std::string& path) {
    return reportFromChild([&path] {
        // RLIMIT_AS bounds the whole address space, not its growth, so what the process already
        // maps has to be added to the room.
        rlimit limit = {addressSpaceInUse() + childAddressRoom, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        MessageCapture capture;
        beginMessageCapture(capture);
        TextureImage image;
        bool ok = readTgaFile(image, path.c_str());
        endMessageCapture();
        return ok ? std::string("loaded")
                  : capture.count != 1 ? std::string("messages: ") + std::to_string(capture.count)
                                       : std::string(capture.messages[0].text);
    });
}

TEST_F(TgaReaderTest, hugeHeaderOnShortFileIsRefusedWithoutReservingMemory) {
    // At these sizes an early reservation would exceed the child's room and show the allocation
    // message, or end the child, instead of the message about the missing data.
    const Bytes plain = tgaHeader(plainType, largestSide, largestSide, 32);
    const Bytes runLength = tgaHeader(runLengthType, largestSide, largestSide, 32);
    const RefusalCase cases[] = {
        {"plain, a few pixels", plain + repeated(3, {1, 2, 3, 4}), "Could not read image data"},
        {"run-length, packets end", runLength + repeated(3, {0xFF, 1, 2, 3, 4}), "Could not read RLE header"},
        {"run-length, raw packet ends", runLength + Bytes{0x7F, 1, 2, 3, 4, 5}, "Could not read image data"},
        {"run-length, run value ends", runLength + Bytes{0xFF, 1, 2}, "Could not read from file"},
    };
    // The walk that stores nothing, over a body of several blocks cut inside a raw packet,
    // inside a run's value and between two packets.
    const LargePicture large = largePicture(runLengthType, 32);
    // Drops the small picture's own header so that the huge one can stand in front. Offsets into
    // body therefore start at 0, and farGroup here is 78800, without the 18 added in the refusal
    // test.
    const Bytes body(large.file.begin() + 18, large.file.end());
    const size_t farGroup = 200 * large.groupBytes;
    const size_t runValue = farGroup + 1 + largeRawPixels * 4 + 1;
    const RefusalCase largeCases[] = {
        {"run-length, several blocks, raw packet ends", runLength + firstBytes(body, farGroup + 1 + 50 * 4 + 2),
         "Could not read image data"},
        {"run-length, several blocks, run value ends", runLength + firstBytes(body, runValue + 3),
         "Could not read from file"},
        {"run-length, several blocks, packets end", runLength + firstBytes(body, farGroup + large.groupBytes),
         "Could not read RLE header"},
    };
    int index = 0;
    std::vector<RefusalCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(largeCases), std::end(largeCases));
    for (const RefusalCase& c : all) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageOfReadInSmallAddressSpace(write("huge" + std::to_string(index++), c.file)), c.text);
    }
}

TEST_F(TgaReaderTest, pictureTooLargeForMemoryIsReportedNotFatal) {
    // Sparse files as long as their headers claim: every check but the allocation passes.
    constexpr uint64_t pixelCount = uint64_t(largestSide) * largestSide;
    constexpr uint64_t plainLength = 18 + pixelCount * 4;
    // The shortest encoding is all full runs, each one header byte and a 4-byte value. Rounding
    // up, 4294836225 pixels need 33553409 packets, so the file is 167767063 bytes long.
    constexpr uint64_t runLengthLength = 18 + (pixelCount + 127) / 128 * 5;
    const std::pair<uint8_t, uint64_t> files[] = {{plainType, plainLength}, {runLengthType, runLengthLength}};
    for (auto [type, length] : files) {
        SCOPED_TRACE(int(type));
        std::string path = write("sparse" + std::to_string(type), tgaHeader(type, largestSide, largestSide, 32));
        std::error_code error;
        // Growing the file this way fills it with zeros that read as data, which on a file system
        // with sparse files takes hardly any disk space.
        std::filesystem::resize_file(path, length, error);
        // Some file systems refuse such a length; that says nothing about the reader, so the test
        // is skipped and not failed.
        if (error) GTEST_SKIP() << "no room for a sparse file: " << error.message();
        EXPECT_EQ(messageOfReadInSmallAddressSpace(path), "Could not allocate memory for image");
        std::filesystem::remove(path);
    }
}

// A picture wider or taller than any texture is refused before anything is reserved, in the
// normal address space too, and a picture at the bound still reads.
TEST_F(TgaReaderTest, aPictureLargerThanAnyTextureIsRefusedAtOnceAndOneAtTheBoundReads) {
    constexpr uint64_t pixelCount = uint64_t(largestSide) * largestSide;
    const std::string huge = write("sparse-normal", tgaHeader(plainType, largestSide, largestSide, 32));
    std::error_code error;
    std::filesystem::resize_file(huge, 18 + pixelCount * 4, error);
    if (error) GTEST_SKIP() << "no room for a sparse file: " << error.message();
    // ru_maxrss is a high-water mark, in kilobytes on Linux, so memory the read touched and gave
    // back still counts against this limit.
    constexpr long mostGrowthKilobytes = 10 * 1024;
    const std::string report = reportFromChild([&huge] {
        rusage before, after;
        getrusage(RUSAGE_SELF, &before);
        const ReadOutcome outcome = read(huge);
        getrusage(RUSAGE_SELF, &after);
        const long grown = after.ru_maxrss - before.ru_maxrss;
        // The string equals the bare message only if the read failed and the peak stayed within
        // the limit, so the single comparison in the parent covers all of it.
        return std::string(outcome.ok ? "read; " : "") + outcome.text +
               (grown > mostGrowthKilobytes ? "; grew by " + std::to_string(grown) + " KB" : "");
    });
    std::filesystem::remove(huge);
    EXPECT_EQ(report, "Could not allocate memory for image");

    // The refused pictures are one pixel thick: 16385 x 1 at 24 bits is just 49155 bytes, so the
    // length of a side must be what refuses them and not the total size.
    const struct {
        uint16_t width, height;
        bool reads;
    } sides[] = {{16384, 1, true}, {1, 16384, true}, {16385, 1, false}, {1, 16385, false}};
    for (const auto& side : sides) {
        SCOPED_TRACE(std::to_string(side.width) + " x " + std::to_string(side.height));
        const Bytes file = tgaHeader(plainType, side.width, side.height, 24) + Bytes(size_t(side.width) * side.height * 3, 7);
        const ReadOutcome outcome = read(write("side", file));
        EXPECT_EQ(outcome.ok, side.reads) << outcome.text;
    }
}

// ---- streams that are not plain files ----

constexpr unsigned pipeWaitSeconds = 5;  // a reader that waits for more than the picture never returns

// A pipe or socket whose writer stays open gives what was written and then waits: the reader
// must take only the picture's bytes. The read runs in a child, so that a wait ends it.
static std::string outcomeThroughOpenPipe(const Bytes& file) {
    pid_t child = fork();
    if (child == 0) {
        int channel[2];
        // Everything is written before anyone reads, so the file must fit in the pipe's buffer;
        // the ones used here are 30 and 22 bytes. Exit status 3 marks a failed setup, which the
        // parent reports as "refused" like any other nonzero status.
        if (pipe(channel) != 0 || ::write(channel[1], file.data(), file.size()) != ssize_t(file.size())) _exit(3);
        // With no handler set, SIGALRM ends the process, and the parent turns that signal into
        // "waited for more".
        alarm(pipeWaitSeconds);
        MessageCapture capture;
        beginMessageCapture(capture);
        TextureImage image;
        bool ok = readTgaStream(image, fdopen(channel[0], "rb"));
        endMessageCapture();
        _exit(ok && capture.count == 0 ? 0 : 1);  // the write end stays open until here
    }
    int status = 0;
    waitpid(child, &status, 0);
    // WEXITSTATUS means something only for a child that exited by itself, so death by a signal is
    // sorted out first.
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGALRM ? "waited for more" : "died";
    return WEXITSTATUS(status) == 0 ? "loaded" : "refused";
}

TEST_F(TgaReaderTest, pictureInAPipeThatStaysOpenIsReadWithoutWaitingForMore) {
    // Both files end with the byte that completes four pixels: twelve plain bytes, or 0x83 for a
    // run of four and its value. Asking for even one byte more would block.
    const Bytes plain = tgaHeader(plainType, 2, 2, 24) + Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Bytes runLength = tgaHeader(runLengthType, 2, 2, 24) + Bytes{0x83, 1, 2, 3};
    EXPECT_EQ(outcomeThroughOpenPipe(plain), "loaded");
    EXPECT_EQ(outcomeThroughOpenPipe(runLength), "loaded");
}

// Reads path as a picture file in a child, so that an open waiting for a FIFO's writer ends it,
// and returns the one message the child saw with its caption and style, or what went wrong.
static std::string refusalOfPictureFile(const std::string& path) {
    return reportFromChild([&path] {
        // Set before the open, because opening a FIFO for reading normally blocks until a writer
        // appears.
        alarm(pipeWaitSeconds);
        const int filesBefore = openFileCount();
        MessageCapture capture;
        beginMessageCapture(capture);
        TextureImage image;
        bool ok = readTgaFile(image, path.c_str());
        endMessageCapture();
        std::string report = ok ? std::string("loaded")
                             : capture.count != 1 ? "messages: " + std::to_string(capture.count)
                                                  : std::string(capture.messages[0].text) + " / " +
                                                        capture.messages[0].caption + " / style " +
                                                        std::to_string(capture.messages[0].style);
        // Added to the report itself, so a leak spoils the caller's comparison even when message,
        // caption and style are right.
        if (openFileCount() != filesBefore) report += " / a file left open";
        return report;
    });
}

TEST_F(TgaReaderTest, nonRegularFilesAreRefusedAtOnceWithTheOpenMessage) {
    const std::string fifo = folder + "/fifo.tga";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const std::string directory = folder + "/directory.tga";
    ASSERT_TRUE(std::filesystem::create_directory(directory));
    // An empty regular file is expected to give "Could not read file header". /dev/null also
    // yields no bytes but must give the open message, which shows that the kind of file decides
    // and not its length.
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"FIFO with no writer", fifo},
        {"directory", directory},
        {"character device", "/dev/null"},
    };
    const std::string refused = "Could not open texture file / ERROR / style " + std::to_string(unsigned(MessageOk));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOfPictureFile(c.path), refused);
    }
}

TEST_F(TgaReaderTest, readThatFailsOnceRefusesThePictureRatherThanGoOn) {
    // Both files are complete, so a reader that carried on after the error could still load them.
    // Offset 22 is the second byte of the second pixel in the plain file, and the first byte of
    // the second pixel in the other, where a packet header comes first.
    const struct {
        const char* name;
        Bytes file;
        size_t failAt;
    } cases[] = {
        {"plain, inside the pixels", tgaHeader(plainType, 2, 1, 24) + Bytes{1, 2, 3, 4, 5, 6}, 22},
        {"run-length, inside a raw packet", tgaHeader(runLengthType, 2, 1, 24) + Bytes{0x01, 1, 2, 3, 4, 5, 6}, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream holds a pointer to the case's bytes, and the FILE made from it works on this
        // object, so both must outlive the read.
        FlakyStream stream{&c.file, 0, c.failAt, EINTR};
        FILE* file = openFlaky(stream, false);
        ASSERT_NE(file, nullptr);
        MessageCapture capture;
        beginMessageCapture(capture);
        TextureImage image;
        bool ok = readTgaStream(image, file);
        endMessageCapture();
        std::free(image.pixels);
        EXPECT_FALSE(ok);
        // An ASSERT, since the next line looks at the first message and must not run without one.
        ASSERT_EQ(capture.count, 1);
        EXPECT_STREQ(capture.messages[0].text, "Could not read image data");
        // Shows that the planned failure was really reached; without this, a refusal for some
        // other reason could pass.
        EXPECT_TRUE(stream.failed);
    }
}
