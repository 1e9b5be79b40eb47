// pad_mapping_test.cpp -- the one controller mapping: the standard mapping's buttons, and the stick's edges as shares
#include <gtest/gtest.h>

#include <cmath>

#include "platform/pad_mapping.h"

namespace {

// SDL's numbering is checked with SDL's own names in platform_sdl_test.cpp; the browser's is
// numbers only, so every index of the standard mapping is listed here, and two outside it.
TEST(PadMapping, theStandardMappingsFaceButtonsByPlaceTheDpadsSidesStartAndBackAreTheGamesAndNoOthers) {
    using enum PadButton;
    constexpr int standardButtons = 17;  // south to the home button
    const struct {
        int index;
        bool used;
        PadButton pad;
    } cases[] = {
        {0, true, South},      {1, true, East},    {2, true, West},    {3, false, South},  {4, false, South},
        {5, false, South},     {6, false, South},  {7, false, South},  {8, true, Back},    {9, true, Start},
        {10, false, South},    {11, false, South}, {12, false, South}, {13, false, South}, {14, true, DpadLeft},
        {15, true, DpadRight}, {16, false, South}, {-1, false, South}, {standardButtons, false, South},
    };
    for (const auto& c : cases) {
        PadButton pad = South;
        EXPECT_EQ(padButtonForStandard(c.index, pad), c.used) << "standard button " << c.index;
        if (c.used) {
            EXPECT_EQ(pad, c.pad) << "standard button " << c.index;
        }
    }
}

// The browser hands the stick over as any share of its travel, so a reading can fall a hair short
// of a bound, where SDL's whole steps are on it (12000) or a step away.
TEST(PadMapping, theStickHoldsASideFromExactlyItsPressBoundAndKeepsItDownToExactlyItsReleaseBound) {
    using enum StickSide;
    const double justShortOfPress = std::nextafter(stickPressAt, 0.0);
    const double justShortOfRelease = std::nextafter(stickReleaseAt, 0.0);
    const struct {
        StickSide held;
        double travel;
        StickSide after;
    } cases[] = {
        {None, stickPressAt, Right},       {None, -stickPressAt, Left},
        {None, justShortOfPress, None},    {None, -justShortOfPress, None},
        {Right, stickReleaseAt, Right},    {Left, -stickReleaseAt, Left},
        {Right, justShortOfRelease, None}, {Left, -justShortOfRelease, None},
        {None, stickReleaseAt, None},      {None, -stickReleaseAt, None},   // only a held side lingers,
        {Left, stickReleaseAt, None},      {Right, -stickReleaseAt, None},  // and only on its own side
        {Left, justShortOfPress, None},    {Right, -justShortOfPress, None},
        {Left, 1.0, Right},                {Right, -1.0, Left},             // flung across
        {Right, 0.0, None},                {None, -1.0, Left},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stickSideAfter(c.held, c.travel), c.after)
            << "held " << int(c.held) << ", stick at " << c.travel;
    }
}

}  // namespace
