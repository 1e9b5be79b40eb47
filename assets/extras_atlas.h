// extras_atlas.h -- where the additions' texts lie in Data/extras.tga, and how large each is drawn
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

// The atlas is made from art/extras.svg; a rectangle moved there moves here too. The picture
// check (tools/pictures/check-pictures.py) and tests/extras_atlas_test.cpp, which samples the
// file as the game's textures do, check that every rectangle holds its own ink and none of a
// neighbour's. The picture is listed in assets/extras.def, not among the design's ten.

enum class Caption : uint8_t {
    Paused,       // "Paused", large, over the scene
    PausedKeys,   // the keys that work while paused, under it
    OptionsTitle, // "Options", large, over the options screen
    // The keys only the additions read, drawn over the Help and Controls pictures where those
    // pictures leave room for them (additions/screen_keys.cpp). Each is drawn in its own colours.
    PauseRow,     // "P  pause", under the Controls picture's keys of the tunnel
    SoundRow,     // "N  sound on / off", beside F1
    MusicRow,     // "U  music on / off", beside Escape
    PadLeft,      // a controller's d-pad and stick, left and right, beside A and D
    PadRight,
    PadSouth,     // its A, B and X buttons, beside W, S and Space
    PadEast,
    PadWest,
    PadStart,     // Start, beside both P keys
    PadBack,      // Back, beside M
    SteerLine,    // "steer: d-pad or left stick", at the foot of the tunnel's keys
    HelpPauses,   // "· in play, P pauses", the end of the Help picture's last line
    HelpCluster,  // the Help picture's line on Barriers close together, under its last
    OptionsRow,   // "O  options" and "R  try again", under the Controls picture's keys of the screens
    RetryRow,
    HintCollect,  // the hint lines, one at a time in the black band under the tunnel
    HintThrow,
    HintStroke,
    HintBarrier,
    HintShooter,
    HintHopper,
    HintCluster,
    TipBarrier,   // the Game Over tips, one chosen from what ended the game
    TipTouch,
    TipShot,
    TipGeneral,
    TipCluster,
    RetryLine,    // "R  try again at once", on Game Over
    TryDestroyed, // "viruses destroyed" and "time": what the try did, on Game Over and Level Completed
    TryTime,
    OptionSound,  // the options screen's rows ...
    OptionMusic,
    OptionHints,
    OptionPauseOnFocusLoss,
    OptionStart,
    OptionSpeed,
    OptionBack,
    ValueOn,      // ... and their values
    ValueOff,
    ValueAsk,
    ValueWindow,
    ValueFullScreen,
    OptionsKeys,  // its keys, and a controller's buttons
    OptionsPadKeys,
    MenuOptions,  // "O  options", at the end of the menu's line of keys
    Count
};

constexpr int extrasAtlasWidth = 1024;  // pixels of Data/extras.tga
constexpr int extrasAtlasHeight = 1024;
// Drawn at its natural size, the atlas gives 2 of its pixels to a unit of the 640 x 480 frame:
// a 32-pixel row is 16 units high, a hint line's ink about 13.
constexpr float extrasPixelsPerUnit = 2.0f;

// A rectangle as art/extras.svg draws it: pixels from the picture's left and from its TOP.
struct AtlasBox {
    int x;
    int y;
    int width;
    int height;
};

// The same rectangle for drawing: texture coordinates of its left, bottom, right and top edges,
// and its natural size in frame units. The game's reader keeps the file's row order and the
// picture tools store the bottom row of the SVG first, so t = 0 is the SVG's bottom edge and a
// rectangle's top (t1) is the smaller SVG y. Drawn bottom-left (s0, t0) to top-right (s1, t1),
// the text stands the right way up.
struct AtlasRect {
    float s0;
    float t0;
    float s1;
    float t1;
    float width;   // frame units at the natural size
    float height;
};

constexpr AtlasRect atlasRect(AtlasBox box) {
    const float w = float(extrasAtlasWidth);
    const float h = float(extrasAtlasHeight);
    return {float(box.x) / w,
            float(extrasAtlasHeight - box.y - box.height) / h,
            float(box.x + box.width) / w,
            float(extrasAtlasHeight - box.y) / h,
            float(box.width) / extrasPixelsPerUnit,
            float(box.height) / extrasPixelsPerUnit};
}

// Each caption's rectangle, in the order of Caption. Every text of the top half starts a few
// pixels in from x = 0 and is as far from the box's right edge, so a box centred where it is
// drawn centres its text.
constexpr AtlasBox captionBoxes[] = {
    {0, 32, 340, 80},    // Paused: 170 x 40 units
    {1, 112, 713, 32},   // PausedKeys: "P  play on     O  options     Esc  quit     F1  window or full screen"
    {361, 32, 316, 79},  // OptionsTitle: 158 x 39.5 units
    // The screens' keys, in shelves from the picture's foot up; each is drawn on the screen as
    // art/extras.svg lays it out (additions/screen_keys.cpp), so these do not start 6 px in.
    {0, 956, 232, 64},    // PauseRow
    {238, 956, 292, 64},  // SoundRow
    {536, 956, 290, 64},  // MusicRow
    {0, 890, 120, 60},    // PadLeft
    {126, 890, 120, 60},  // PadRight
    {252, 892, 58, 58},   // PadSouth
    {316, 892, 58, 58},   // PadEast
    {380, 892, 58, 58},   // PadWest
    {0, 840, 96, 44},     // PadStart
    {102, 840, 96, 44},   // PadBack
    {204, 851, 339, 33},  // SteerLine
    {549, 845, 278, 39},  // HelpPauses
    {0, 726, 987, 39},    // HelpCluster
    {0, 766, 218, 64},    // OptionsRow
    {230, 766, 242, 64},  // RetryRow
    {0, 144, 812, 32},   // HintCollect: "Fly right onto an orb to take it: orbs you take follow the craft in a chain"
    {0, 176, 928, 32},   // HintThrow: "Space throws the front orb with the craft's own speed: fly at a virus as you throw"
    {0, 208, 728, 32},   // HintStroke: "W is one stroke up: tap it again each time the craft starts to fall"
    {0, 240, 840, 32},   // HintBarrier: "Barriers cost health and push you back: let go of the key, never ram them"
    {0, 272, 766, 32},   // HintShooter: "Stalkers, Spinners and Hoppers shoot: keep moving and strike first"
    {0, 304, 870, 32},   // HintHopper: "A Hopper's shot knocks the chain loose: fly over the orbs to take them again"
    {1, 464, 820, 32},   // HintCluster: "Barriers close together: slow down and go around them, above or below"
    {0, 336, 832, 32},   // TipBarrier: "Tip: let go of the key when you touch a Barrier; holding it rams you again"
    {0, 368, 698, 32},   // TipTouch: "Tip: touching a virus costs health; throw at it from a distance"
    {0, 400, 958, 32},   // TipShot: "Tip: keep moving: Stalkers and Hoppers aim at you, Spinners spray a turning stream"
    {0, 432, 800, 32},   // TipGeneral: "Tip: a throw carries the craft's speed; standing still only drops the orb"
    {0, 496, 892, 32},   // TipCluster: "Tip: slow down at Barriers close together and go around them, above or below"
    {1, 528, 230, 32},   // RetryLine: "R  try again at once"
    {274, 528, 211, 32}, // TryDestroyed: "viruses destroyed"
    {494, 528, 62, 32},  // TryTime: "time"
    {1, 560, 80, 32},    // OptionSound: "Sound"
    {95, 560, 75, 32},   // OptionMusic: "Music"
    {189, 560, 69, 32},  // OptionHints: "Hints"
    {1, 592, 498, 32},   // OptionPauseOnFocusLoss: "Pause when the window loses the keyboard"
    {283, 560, 150, 32}, // OptionStart: "How to start"
    {438, 560, 149, 32}, // OptionSpeed: "Game speed"
    {585, 560, 65, 32},  // OptionBack: "Back"
    {694, 560, 39, 32},  // ValueOn: "on"
    {754, 560, 44, 32},  // ValueOff: "off"
    {518, 592, 51, 32},  // ValueAsk: "ask"
    {591, 592, 144, 32}, // ValueWindow: "in a window"
    {746, 592, 129, 32}, // ValueFullScreen: "full screen"
    {0, 624, 816, 32},   // OptionsKeys: "W S or ↑ ↓  choose     A D, ← →, Space or Return  change     O or M  back"
    {0, 656, 688, 32},   // OptionsPadKeys: "A controller: A B  choose     d-pad or X  change     Back  back"
    {1, 689, 133, 33},   // MenuOptions: "O  options", in the menu's colours
};
static_assert(std::size(captionBoxes) == std::size_t(Caption::Count), "a box for every caption");

constexpr AtlasRect captionRect(Caption caption) { return atlasRect(captionBoxes[std::size_t(caption)]); }

// The HUD's characters: cells of the same size side by side along the top row, each glyph
// centred in its cell. A cell is wider than its glyph, so cells drawn one advance apart
// overlap, harmlessly: only the glyphs hold ink. The digits share one advance, so numbers do not
// jiggle as they count down.
// 'o' is the orb of the chain count.
constexpr char digitCellChars[] = "0123456789%/:o";
constexpr int digitCells = int(std::size(digitCellChars)) - 1;
constexpr int digitCellWidth = 40;   // pixels: 20 x 16 units, as high as a HUD bar
constexpr int digitCellHeight = 32;
constexpr int digitCellTop = 0;
constexpr int digitAdvancePixels[] = {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 32, 16, 12, 30};  // 11 units a digit
static_assert(std::size(digitAdvancePixels) == std::size_t(digitCells), "an advance for every cell");

struct DigitCell {
    AtlasRect rect;  // the whole cell; an empty one (zero size) for a character without a cell
    float advance;   // frame units the pen moves on past this character
};

// To draw a string left to right from pen x: each character's cell is drawn centred at
// pen + advance / 2, then pen moves on by advance. A character without a cell draws nothing
// and does not move the pen.
constexpr DigitCell digitCell(char c) {
    for (int i = 0; i < digitCells; i++) {
        if (digitCellChars[i] != c) continue;
        const AtlasBox box{i * digitCellWidth, digitCellTop, digitCellWidth, digitCellHeight};
        return {atlasRect(box), float(digitAdvancePixels[i]) / extrasPixelsPerUnit};
    }
    return {};
}

// The width of a string of cells at the natural size, for centring or right-aligning it.
constexpr float digitStringWidth(const char* text) {
    float width = 0.0f;
    for (; *text != '\0'; text++) width += digitCell(*text).advance;
    return width;
}
