// screen_keys_test.cpp -- Help and Controls show their own pictures in classic, and the additions' keys over them
//
// Drawn by the real loop headless on Mesa and read back: classic must be the picture exactly, and
// with the additions on every key they add must stand in the room the picture leaves for it, be
// drawn as the atlas holds it, and leave the rest of the picture alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "additions/screen_keys.h"
#include "assets/extras_atlas.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "support/game_driver.h"

namespace {

constexpr int windowWidth = 800;  // the first window
constexpr int windowHeight = 600;
constexpr float colourSlack = 4.0f;  // the driver filters and blends in 8 bits
constexpr float edgePixels = 2.0f;   // pixels this close to a quad's edge are left out
constexpr int stepX = 5;             // every few pixels: a controller's button is 36 of them across
constexpr int stepY = 4;
constexpr int inkPoints = 12;  // sample points at least where a key's ink changes the picture
// Brighter than the panels, their edges and the wall behind them: a word or a key cap.
constexpr float drawnThings = 100.0f;

// A rectangle of the frame measured from its top, as the pictures' sources measure it.
struct FrameRect {
    float left, top, right, bottom;
};

// Where art/controls.svg and art/help.svg leave room for the additions: the ends of rows and of
// lists, clear of everything they draw themselves.
const FrameRect controlsRoom[] = {
    {236, 120, 302, 312},  // the tunnel panel's right, beside A to Space
    {40, 312, 302, 374},   // under those rows, to the panel's edge
    {556, 124, 608, 312},  // the screens panel's right, beside P to M
    {336, 308, 612, 374},  // under those rows, to the panel's edge
    {246, 386, 456, 464},  // beside F1 and Escape, short of the Menu button
};
const FrameRect helpRoom[] = {
    {166, 428, 456, 464},  // after the last line, short of the Menu button
    {20, 459, 620, 480},   // under it and under the Menu button, at the picture's foot
};
const FrameRect menuRoom[] = {
    {440, 444, 632, 474},  // after the line of F1 and Escape, at the picture's foot
};
const FrameRect menuButton = {460, 420, 620, 460};
constexpr float menuButtonT0 = 0.875f;  // its band of Data/buttons.tga
constexpr float menuButtonT1 = 1.0f;

const Picture& loaded(const std::string& path) {
    static std::map<std::string, Picture> pictures;
    auto found = pictures.find(path);
    if (found == pictures.end()) {
        found = pictures.emplace(path, Picture()).first;
        EXPECT_TRUE(found->second.load(path.c_str())) << path;
    }
    return found->second;
}

// Where a texture drawn over a rectangle lands at a frame point: 0 to 1 across and up, and
// whether the point is clearly inside, or near enough an edge that filtering blurs it.
struct Place {
    float across, up;
    bool inside, nearEdge;
};

Place placeIn(const FrameRect& room, float u, float v) {
    const float edge = edgePixels * frameWidth / float(windowWidth);
    const float bottom = frameHeight - room.bottom;
    const float top = frameHeight - room.top;
    const bool outside = u < room.left - edge || u > room.right + edge || v < bottom - edge || v > top + edge;
    const bool inside = u > room.left + edge && u < room.right - edge && v > bottom + edge && v < top - edge;
    return {(u - room.left) / (room.right - room.left), (v - bottom) / (top - bottom), inside, !inside && !outside};
}

FrameRect rectOf(const AddedKey& key) {
    const AtlasRect rect = captionRect(key.caption);
    return {key.left, key.top, key.left + rect.width, key.top + rect.height};
}

// Sample points of a room in the frame where something bright stands.
int brightIn(const std::vector<uint8_t>& frame, const FrameRect& room) {
    int bright = 0;
    for (int y = stepY / 2; y < windowHeight; y += stepY)
        for (int x = stepX / 2; x < windowWidth; x += stepX) {
            const float u = (float(x) + 0.5f) * frameWidth / float(windowWidth);
            const float v = (float(y) + 0.5f) * frameHeight / float(windowHeight);
            if (!placeIn(room, u, v).inside) continue;
            const Colour c = pixelOf(frame, windowWidth, x, y);
            if (std::max({c.r, c.g, c.b}) > drawnThings) bright++;
        }
    return bright;
}

bool within(const FrameRect& inner, const FrameRect& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// What a frame point should show: the screen's picture, the Menu button over it and, when given,
// the keys over that. False where a quad's edge blurs it.
bool expectedAt(const Picture& screen, std::span<const AddedKey> keys, float u, float v, Colour& wanted) {
    wanted = blendOver(screen.sample(u / frameWidth, v / frameHeight), 1.0f, black);
    const Place onButton = placeIn(menuButton, u, v);
    if (onButton.nearEdge) return false;
    if (onButton.inside) {
        const float t = menuButtonT0 + onButton.up * (menuButtonT1 - menuButtonT0);
        wanted = blendOver(loaded("Data/buttons.tga").sample(onButton.across, t), 1.0f, wanted);
    }
    for (const AddedKey& key : keys) {
        const Place onKey = placeIn(rectOf(key), u, v);
        if (onKey.nearEdge) return false;
        if (!onKey.inside) continue;
        const AtlasRect rect = captionRect(key.caption);
        const Colour texel = loaded("Data/extras.tga")
                                 .sample(rect.s0 + onKey.across * (rect.s1 - rect.s0),
                                         rect.t0 + onKey.up * (rect.t1 - rect.t0));
        wanted = blendOver(texel, 1.0f, wanted);
    }
    return true;
}

struct Compared {
    int samples = 0;
    int wrong = 0;
    std::string firstWrong;
    std::vector<int> inkPerKey;  // points where each key's ink was seen over the picture
};

// Compares the frame, every few pixels, with the picture and the given keys over it.
Compared compareFrame(const std::vector<uint8_t>& frame, const Picture& screen, std::span<const AddedKey> keys) {
    Compared result;
    result.inkPerKey.assign(keys.size(), 0);
    for (int y = stepY / 2; y < windowHeight; y += stepY)
        for (int x = stepX / 2; x < windowWidth; x += stepX) {
            const float u = (float(x) + 0.5f) * frameWidth / float(windowWidth);
            const float v = (float(y) + 0.5f) * frameHeight / float(windowHeight);
            Colour wanted, bare;
            if (!expectedAt(screen, keys, u, v, wanted) || !expectedAt(screen, {}, u, v, bare)) continue;
            result.samples++;
            const Colour got = pixelOf(frame, windowWidth, x, y);
            if (colourDistance(got, wanted) > colourSlack && result.wrong++ == 0)
                result.firstWrong = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
            if (colourDistance(got, bare) <= colourSlack) continue;
            for (size_t i = 0; i < keys.size(); i++)
                if (placeIn(rectOf(keys[i]), u, v).inside) result.inkPerKey[i]++;
        }
    return result;
}

class AdditionsOverScreens : public ::testing::Test {
protected:
    std::vector<uint8_t> shown(GameState screen, const Extras& additions) {
        EXPECT_TRUE(game.start(driverFrameSeconds, false, additions));
        gameState = screen;
        game.frames(1);
        EXPECT_EQ(game.viewWidth(), windowWidth);
        EXPECT_EQ(game.viewHeight(), windowHeight);
        return game.readPicture();
    }

    GameDriver game;
};

struct ScreenCase {
    GameState screen;
    const char* picture;
    std::span<const FrameRect> room;
};
const ScreenCase screenCases[] = {
    {GameState::Help, "Data/help.tga", helpRoom},
    {GameState::Controls, "Data/controls.tga", controlsRoom},
};

}  // namespace

// The menu's own buttons are the design's business: here only the room it leaves is looked at.
TEST_F(AdditionsOverScreens, theMenuLeavesRoomForTheOptionsKeyAndTheAdditionsDrawItThere) {
    const std::span<const AddedKey> keys = addedKeysOver(GameState::Menu);
    ASSERT_FALSE(keys.empty());
    for (const AddedKey& key : keys) {
        bool roomForIt = false;
        for (const FrameRect& room : menuRoom) roomForIt = roomForIt || within(rectOf(key), room);
        EXPECT_TRUE(roomForIt) << "caption " << int(key.caption) << " is drawn over what the menu shows itself";
    }
    for (const FrameRect& room : menuRoom) {
        EXPECT_EQ(brightIn(shown(GameState::Menu, classicGame), room), 0) << "classic leaves no room there";
        EXPECT_GE(brightIn(shown(GameState::Menu, everyAddition), room), inkPoints) << "the key does not show";
    }
}

TEST_F(AdditionsOverScreens, classicShowsThePictureAloneAndTheAdditionsDrawTheirKeysOnlyInTheRoomItLeaves) {
    for (const ScreenCase& c : screenCases) {
        SCOPED_TRACE(c.picture);
        const Picture& picture = loaded(c.picture);
        const std::span<const AddedKey> keys = addedKeysOver(c.screen);
        ASSERT_FALSE(keys.empty()) << "the additions add keys to this screen";

        const std::vector<uint8_t> classicFrame = shown(c.screen, classicGame);
        const Compared classic = compareFrame(classicFrame, picture, {});
        EXPECT_GT(classic.samples, 10000);
        EXPECT_EQ(classic.wrong, 0) << "classic differs from its picture, first at " << classic.firstWrong;
        for (const FrameRect& room : c.room) EXPECT_EQ(brightIn(classicFrame, room), 0) << "classic leaves no room there";

        const Compared added = compareFrame(shown(c.screen, everyAddition), picture, keys);
        EXPECT_EQ(added.wrong, 0) << "not the picture with the keys over it, first at " << added.firstWrong;
        for (size_t i = 0; i < keys.size(); i++) {
            SCOPED_TRACE("key " + std::to_string(i) + ", caption " + std::to_string(int(keys[i].caption)));
            EXPECT_GE(added.inkPerKey[i], inkPoints) << "the key does not show over the picture";
            bool roomForIt = false;
            for (const FrameRect& room : c.room) roomForIt = roomForIt || within(rectOf(keys[i]), room);
            EXPECT_TRUE(roomForIt) << "drawn over what the picture shows itself";
        }
    }
}
