// extras_atlas_test.cpp -- every rectangle of assets/extras_atlas.h, sampled from Data/extras.tga as
// the game's textures are, holds its text and nothing of its neighbours'
#include "assets/extras_atlas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/game_driver.h"

constexpr const char* atlasFile = "Data/extras.tga";
constexpr int minInkTexels = 16;         // fully opaque texels a drawn text has at least
constexpr float opaque = 255.0f;
constexpr float widestHint = 600.0f;     // frame units of the band under the tunnel a line may take
constexpr float hintHeight = 16.0f;      // a hint or tip row, in frame units

struct Sampled {
    int inkTexels = 0;      // fully opaque texels inside the rectangle
    bool edgeClear = true;  // every texel on the line just outside it is fully transparent
};

// Samples the texel centres inside rect and on the line of texels around it, at the texture
// coordinates the game would use, with the test's copy of the game's reader and filter.
static Sampled sampleRect(const Picture& atlas, const AtlasRect& rect) {
    const float texelS = 1.0f / float(atlas.width());
    const float texelT = 1.0f / float(atlas.height());
    const int columns = int(std::lround((rect.s1 - rect.s0) / texelS));
    const int rows = int(std::lround((rect.t1 - rect.t0) / texelT));
    Sampled found;
    for (int row = -1; row <= rows; row++) {
        for (int column = -1; column <= columns; column++) {
            const float s = rect.s0 + (float(column) + 0.5f) * texelS;
            const float t = rect.t0 + (float(row) + 0.5f) * texelT;
            const bool outside = row < 0 || row == rows || column < 0 || column == columns;
            // The line around the picture's own edges would wrap to the far side: not a neighbour.
            if (outside && (s < 0.0f || s > 1.0f || t < 0.0f || t > 1.0f)) continue;
            const float alpha = atlas.sample(s, t).a;
            if (outside && alpha > 0.0f) found.edgeClear = false;
            if (!outside && alpha >= opaque) found.inkTexels++;
        }
    }
    return found;
}

class ExtrasAtlas : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(atlas.load(atlasFile)) << "cannot read " << atlasFile; }
    static Picture atlas;
};
Picture ExtrasAtlas::atlas;

TEST_F(ExtrasAtlas, aCaptionsRectangleMissesItsTextOrCutsIntoANeighbour) {
    for (int i = 0; i < int(Caption::Count); i++) {
        SCOPED_TRACE("caption " + std::to_string(i));
        const Sampled found = sampleRect(atlas, captionRect(Caption(i)));
        EXPECT_GE(found.inkTexels, minInkTexels);
        EXPECT_TRUE(found.edgeClear);
    }
}

TEST_F(ExtrasAtlas, aDigitCellMissesItsGlyphOrCutsIntoANeighbour) {
    for (int i = 0; i < digitCells; i++) {
        const char c = digitCellChars[i];
        SCOPED_TRACE(std::string("cell ") + c);
        const DigitCell cell = digitCell(c);
        const Sampled found = sampleRect(atlas, cell.rect);
        EXPECT_GE(found.inkTexels, minInkTexels);
        EXPECT_TRUE(found.edgeClear);
        EXPECT_GT(cell.advance, 0.0f);
        EXPECT_LE(cell.advance, cell.rect.width);
    }
    EXPECT_EQ(digitCell(' ').advance, 0.0f);  // a character without a cell takes no room
}

TEST_F(ExtrasAtlas, aHintOrTipIsTooLargeForTheBandUnderTheTunnel) {
    for (int i = int(Caption::HintCollect); i <= int(Caption::TipCluster); i++) {
        SCOPED_TRACE("caption " + std::to_string(i));
        const AtlasRect rect = captionRect(Caption(i));
        EXPECT_LE(rect.width, widestHint);
        EXPECT_EQ(rect.height, hintHeight);
    }
}

TEST_F(ExtrasAtlas, thePictureIsNotTheSizeTheRectanglesAreCountedIn) {
    EXPECT_EQ(atlas.width(), extrasAtlasWidth);
    EXPECT_EQ(atlas.height(), extrasAtlasHeight);
}
