// pad_mapping.cpp -- the standard mapping's buttons as the game's, and the stick's hold and let-go
#include "platform/pad_mapping.h"

bool padButtonForStandard(int index, PadButton& button) {
    switch (index) {
// Each table row becomes one case, so two rows with the same standard index would not compile.
#define PAD_PLACE(pad, sdl, standard) \
    case standard: button = PadButton::pad; return true;
        PAD_PLACES(PAD_PLACE)
#undef PAD_PLACE
    default: return false;
    }
}

StickSide stickSideAfter(StickSide held, double travel) {
    // Tested before the held side, so a swing from full left to full right switches without
    // passing None.
    if (travel <= -stickPressAt) return StickSide::Left;
    if (travel >= stickPressAt) return StickSide::Right;
    // At -0.3, between the bounds of about 0.37 and 0.24, Left stays held, but None or Right gives
    // None.
    if (held == StickSide::Left && travel <= -stickReleaseAt) return StickSide::Left;
    if (held == StickSide::Right && travel >= stickReleaseAt) return StickSide::Right;
    return StickSide::None;
}

bool padButtonForSide(StickSide side, PadButton& button) {
    switch (side) {
    case StickSide::Left: button = PadButton::StickLeft; return true;
    case StickSide::Right: button = PadButton::StickRight; return true;
    case StickSide::None: return false;
    }
    // Reached only by a value outside the enumerators; button stays unwritten, as for None.
    return false;
}
