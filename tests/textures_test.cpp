// textures_test.cpp -- the texture set on ten small pictures in a scratch Data/ folder, on a real GL
#include "assets/textures.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/message.h"
#include "support/gl_context.h"

using Bytes = std::vector<uint8_t>;

// Image types of the TGA header: 2 stores the pixels plainly, 10 stores them in run-length
// packets.
constexpr uint8_t plainType = 2;
constexpr uint8_t runLengthType = 10;
constexpr GLuint highestNameProbed = 4096;  // far above the names a test process makes

// Each picture has its own size, so a texture's size tells which file went into its slot; the
// 24-bit ones with two or more rows of 3 or 6 bytes show whether rows were read back to back.
struct PictureFile {
    int slot;
    const char* path;
    uint16_t width, height;
    uint8_t bits, type;
};
// No two pictures share a width and height. Rows of 3 bytes (gamecompleted, 1 x 4) and of 6 bytes
// (background, 2 x 4) are not multiples of four, so an upload that assumed padded rows would shift
// every row after the first.
const PictureFile pictures[textureSlots] = {
    {0, "Data/viruses.tga", 8, 4, 32, runLengthType},
    {1, "Data/background.tga", 2, 4, 24, plainType},
    {2, "Data/barTitles.tga", 4, 1, 24, plainType},
    {3, "Data/buttons.tga", 1, 2, 32, plainType},
    {4, "Data/menu.tga", 4, 4, 24, runLengthType},
    {5, "Data/controls.tga", 2, 2, 32, runLengthType},
    {6, "Data/help.tga", 1, 1, 24, plainType},
    {7, "Data/gameover.tga", 8, 8, 24, plainType},
    {8, "Data/levelcompleted.tga", 2, 1, 32, plainType},
    {9, "Data/gamecompleted.tga", 1, 4, 24, runLengthType},
};

// Pixel i of a slot's picture as the file stores it (blue, green, red, alpha).
static Bytes filePixel(int slot, int i, int bytesPerPixel) {
    // Every value fits a byte for the sizes in the table: the largest picture has 64 pixels, so i
    // stops at 63. Slot 1, pixel 2 gives 22, 6, 253, 102, and the resize to three bytes drops the
    // 102 for a 24-bit picture.
    Bytes bgra = {uint8_t(slot * 20 + i), uint8_t(i * 3), uint8_t(255 - i), uint8_t(100 + i)};
    bgra.resize(size_t(bytesPerPixel));
    return bgra;
}

static Bytes tgaFileOf(const PictureFile& p) {
    // The 18-byte TGA header, with no id field and no colour map. Width and height get their low
    // byte only, so a picture here may be at most 255 pixels each way. The 2 x 4 background comes
    // to 18 + 8 * 3 = 42 bytes; the run-length 1 x 4 gamecompleted to 18 + 4 * (1 + 3) = 34.
    Bytes file = {0, 0, p.type, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(p.width), 0, uint8_t(p.height), 0, p.bits, 0};
    int count = p.width * p.height;
    for (int i = 0; i < count; i++) {
        if (p.type == runLengthType) file.push_back(0);  // a raw packet of one pixel
        Bytes pixel = filePixel(p.slot, i, p.bits / 8);
        file.insert(file.end(), pixel.begin(), pixel.end());
    }
    return file;
}

// The picture as it must be uploaded: rows back to back, red, green, blue (, alpha).
static Bytes texelsOf(const PictureFile& p) {
    Bytes texels;
    for (int i = 0; i < p.width * p.height; i++) {
        Bytes pixel = filePixel(p.slot, i, p.bits / 8);
        // Red and blue change places while green and any alpha stay: the file's 22, 6, 253 becomes
        // 253, 6, 22.
        std::swap(pixel[0], pixel[2]);
        texels.insert(texels.end(), pixel.begin(), pixel.end());
    }
    return texels;
}

// Needs a current context. A name counts once it has been bound as a texture, not when it has
// merely been generated. The total includes textures left by earlier tests, so it is useful only
// when compared with another count from the same test.
static int liveTextureCount() {
    int count = 0;
    for (GLuint name = 1; name <= highestNameProbed; name++) count += glIsTexture(name) ? 1 : 0;
    return count;
}

// Runs the global texture set against files the tests can break at will. The scratch folder and
// the working directory last for the whole suite, while the context check and the ten intact files
// come before each test. The texture set itself is not reset in between, so a test takes its own
// baseline after a successful load.
class TextureSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp writes the folder's real name over the X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tarvenna-textures-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::filesystem::create_directory(folder + "/Data");
        // Must be taken before the change of directory below, or the teardown would have nowhere
        // to return to.
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);  // the set reads paths relative to the working directory
    }
    static void TearDownTestSuite() {
        // Leaves the scratch folder before deleting it, so the process is not left in a directory
        // that no longer exists.
        std::filesystem::current_path(previousFolder);
        std::filesystem::remove_all(folder);
    }
    void SetUp() override {
        ASSERT_TRUE(openTestGlContext());
        // Written anew for each test because a test may delete or damage files, and the next one
        // must not depend on the order they run in.
        writeAllPictures();
    }

    static void writeAllPictures() {
        for (const PictureFile& p : pictures) write(p.path, tgaFileOf(p));
    }

    static void write(const char* path, const Bytes& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // a load that follows sees the whole file.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Loads with messages captured; returns the result and leaves the messages in capture.
    static bool load(MessageCapture& capture, TextureUpload upload = TextureUpload::All) {
        beginMessageCapture(capture);
        // The result is held back so that the capture is ended after a failed load as well as a
        // good one.
        bool ok = loadTextures(upload);
        endMessageCapture();
        return ok;
    }

    static inline std::string folder;
    static inline std::filesystem::path previousFolder;
};

TEST_F(TextureSetTest, everySlotHoldsItsPictureAsALinearTextureAndNoPixels) {
    MessageCapture capture;
    ASSERT_TRUE(load(capture));
    EXPECT_EQ(capture.count, 0);
    for (const PictureFile& p : pictures) {
        SCOPED_TRACE(p.path);
        TextureImage& slot = textures.slot(p.slot);
        EXPECT_EQ(slot.pixels, nullptr) << "pixel memory kept after the upload";
        ASSERT_TRUE(glIsTexture(slot.textureName));
        glBindTexture(GL_TEXTURE_2D, slot.textureName);
        GLint width = 0, height = 0, alphaBits = 0, minFilter = 0, magFilter = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        // Zero when the texture's internal format has no alpha channel, which is how a 24-bit
        // picture must arrive.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        EXPECT_EQ(width, p.width);
        EXPECT_EQ(height, p.height);
        EXPECT_EQ(alphaBits > 0, p.bits == 32) << "alpha kept or dropped wrongly";
        EXPECT_EQ(minFilter, GL_LINEAR) << "without mipmaps any other minification leaves the texture incomplete";
        EXPECT_EQ(magFilter, GL_LINEAR);

        Bytes texels(size_t(p.width) * p.height * (p.bits / 8));
        // The buffer has no room for row padding. With the default alignment of 4, the 1 x 4
        // gamecompleted would be written at 4 bytes a row, 15 bytes in all, past the end of its
        // 12.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, p.bits == 32 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels, texelsOf(p));
    }
}

// One way to spoil the intact set. The three lists may be combined, and a picture in none of them
// stays readable.
struct BrokenSet {
    const char* name;
    std::vector<const char*> missing;
    std::vector<const char*> wrongType;  // valid files of image type 3
    std::vector<const char*> truncated;  // one byte short
    const char* message;                 // the one message the user must see
};

TEST_F(TextureSetTest, firstUnreadablePictureInReadOrderStopsTheLoadBeforeAnyTexture) {
    const char* const cannotOpen = "Could not open texture file";
    const char* const wrongType = "TGA file be type 2 or type 10 ";
    // Where two kinds of damage are combined, they would give different messages, so the one
    // reported tells which file was read first. With controls missing and menu of the wrong type,
    // "Could not open" proves that controls came before menu.
    const BrokenSet cases[] = {
        {"menu missing; the files after it are not read", {"Data/menu.tga"},
         {"Data/gameover.tga", "Data/gamecompleted.tga", "Data/levelcompleted.tga"}, {}, cannotOpen},
        {"controls is read before menu", {"Data/controls.tga"}, {"Data/menu.tga"}, {}, cannotOpen},
        {"help is read before menu", {"Data/menu.tga"}, {"Data/help.tga"}, {}, wrongType},
        {"gamecompleted is read before levelcompleted", {"Data/gamecompleted.tga"}, {"Data/levelcompleted.tga"}, {},
         cannotOpen},
        {"the first file read", {"Data/background.tga"}, {"Data/viruses.tga"}, {}, wrongType},
        {"a truncated last picture", {}, {}, {"Data/levelcompleted.tga"}, "Could not read image data"},
    };

    MessageCapture capture;
    // A good load first gives every slot a live texture, so the cases can show that a failed load
    // leaves the earlier set in place.
    ASSERT_TRUE(load(capture));
    GLuint earlierNames[textureSlots];
    for (int i = 0; i < textureSlots; i++) earlierNames[i] = textures.slot(i).textureName;
    int texturesBefore = liveTextureCount();

    for (const BrokenSet& c : cases) {
        SCOPED_TRACE(c.name);
        // Repairs what the previous case damaged, so each case has only its own faults.
        writeAllPictures();
        for (const char* path : c.missing) std::filesystem::remove(path);
        for (const char* path : c.wrongType) {
            // Any whole picture will do as the body: only the type byte at offset 2 changes, which
            // leaves the type as the one reason to refuse the file.
            Bytes file = tgaFileOf(pictures[0]);
            file[2] = 3;
            write(path, file);
        }
        for (const char* path : c.truncated) {
            // Finds the table entry so that the file keeps its own header and size. A path in a
            // truncated list must therefore be one from the table.
            const PictureFile* picture = nullptr;
            for (const PictureFile& p : pictures)
                if (std::string(p.path) == path) picture = &p;
            Bytes file = tgaFileOf(*picture);
            // The header still promises the full size: levelcompleted needs 18 + 2 * 4 = 26 bytes
            // and now has 25.
            file.pop_back();
            write(path, file);
        }

        EXPECT_FALSE(load(capture));
        // The same capture serves every case, so this also relies on each capture starting its
        // count afresh.
        EXPECT_EQ(capture.count, 1);
        // EXPECT_EQ lets the test go on after a mismatch, so the first message is read only if
        // there is one.
        if (capture.count > 0) {
            EXPECT_STREQ(capture.messages[0].text, c.message);
        }
        EXPECT_EQ(liveTextureCount(), texturesBefore) << "a failed load made or deleted textures";
        for (int i = 0; i < textureSlots; i++) {
            EXPECT_EQ(textures.slot(i).textureName, earlierNames[i]) << "slot " << i;
            // Pictures read before the failing one already had pixel memory, which the failed load
            // has to give back.
            EXPECT_EQ(textures.slot(i).pixels, nullptr) << "slot " << i << " kept the pixels it read";
        }
    }
}

TEST_F(TextureSetTest, loadingAgainReplacesTheTexturesWithoutLeavingTheOldOnes) {
    MessageCapture capture;
    ASSERT_TRUE(load(capture));
    // Taken after the first load, whatever textures existed before it. A second load must end at
    // the same number, because ten new ones replace ten old ones.
    int texturesAfterFirst = liveTextureCount();
    GLuint firstNames[textureSlots];
    for (int i = 0; i < textureSlots; i++) firstNames[i] = textures.slot(i).textureName;

    ASSERT_TRUE(load(capture));
    EXPECT_EQ(liveTextureCount(), texturesAfterFirst) << "every load leaves ten more textures behind";
    for (int i = 0; i < textureSlots; i++) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(glIsTexture(textures.slot(i).textureName));
        // GL may hand a deleted name out again; an old name still alive must be one of the new ones.
        bool reused = false;
        // Searches all slots, not just slot i, since a deleted name may come back for a different
        // picture.
        for (int j = 0; j < textureSlots; j++) reused = reused || textures.slot(j).textureName == firstNames[i];
        EXPECT_TRUE(reused || !glIsTexture(firstNames[i])) << "old texture " << firstNames[i] << " still alive";
    }
}

// The menu's first frame needs its picture and buttons only: the other eight keep their pixels,
// with their names and filters already made, until finishTextures uploads them.
TEST_F(TextureSetTest, menuFirstUploadsTheMenusTwoAndTheRestAtFinish) {
    // Returns the uploaded texels, or an empty vector if level 0 has no image of the expected
    // width. Every picture has at least one pixel, so an empty result cannot be mistaken for a
    // picture's texels.
    auto texelsIn = [](const PictureFile& p) {
        glBindTexture(GL_TEXTURE_2D, textures.slot(p.slot).textureName);
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        Bytes texels(size_t(p.width) * p.height * (p.bits / 8));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Without an image the width reads as 0, and there is nothing to fetch.
        if (width == p.width)
            glGetTexImage(GL_TEXTURE_2D, 0, p.bits == 32 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        return width == p.width ? texels : Bytes{};
    };
    MessageCapture capture;
    ASSERT_TRUE(load(capture, TextureUpload::MenuFirst));
    EXPECT_EQ(capture.count, 0);
    for (const PictureFile& p : pictures) {
        SCOPED_TRACE(p.path);
        const TextureImage& slot = textures.slot(p.slot);
        // Compares addresses, so slot has to stay a reference into the set; a copy would match
        // neither member.
        const bool menus = &slot == &textures.menuTexture || &slot == &textures.buttonsTexture;
        ASSERT_TRUE(glIsTexture(slot.textureName));
        GLint minFilter = 0;
        glBindTexture(GL_TEXTURE_2D, slot.textureName);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(minFilter, GL_LINEAR);
        EXPECT_EQ(slot.pixels == nullptr, menus) << "only the menu's two are uploaded and let go at once";
        // An empty result for the other eight shows that their names exist but no image has been
        // uploaded yet.
        EXPECT_EQ(texelsIn(p), menus ? texelsOf(p) : Bytes{});
    }
    // From here the set must look just as it does after a full load: all texels in place and no
    // pixels kept, the menu's two included.
    finishTextures();
    for (const PictureFile& p : pictures) {
        SCOPED_TRACE(p.path);
        EXPECT_EQ(textures.slot(p.slot).pixels, nullptr) << "pixel memory kept after the upload";
        EXPECT_EQ(texelsIn(p), texelsOf(p));
    }
}
