// screen_keys.cpp -- the keys only the additions read over Help, Controls and the menu, and what Help adds
#include "additions/screen_keys.h"

#include "additions/captions.h"
#include "flow/frame.h"

// The classic pictures leave these places empty, at the ends of their rows and lists, so that the
// game as first made shows only what works in it. art/extras.svg draws every caption as it
// stands here.
constexpr AddedKey controlsKeys[] = {
    {Caption::PadLeft, 238.0f, 127.0f},   // beside A, at the right of the tunnel's panel
    {Caption::PadRight, 238.0f, 165.0f},  // beside D
    {Caption::PadSouth, 253.5f, 203.5f},  // beside W
    {Caption::PadEast, 253.5f, 241.5f},   // beside S
    {Caption::PadWest, 253.5f, 279.5f},   // beside Space
    {Caption::PauseRow, 56.0f, 316.0f},   // a sixth row under the tunnel's five
    {Caption::PadStart, 244.0f, 321.0f},  // beside it
    {Caption::SteerLine, 81.5f, 356.5f},  // at the foot of the tunnel's panel
    {Caption::PadStart, 558.0f, 131.0f},  // beside the screens' P, at the right of their panel
    {Caption::PadBack, 558.0f, 283.0f},   // beside M
    {Caption::SoundRow, 248.0f, 390.0f},  // beside F1
    {Caption::MusicRow, 248.0f, 430.0f},  // beside Escape
    {Caption::OptionsRow, 350.0f, 310.0f},  // under the screens' keys: O on the menu and paused ...
    {Caption::PadBack, 466.0f, 315.0f},     // ... with a controller's Back
    {Caption::RetryRow, 350.0f, 340.0f},    // ... and R on Game Over
    {Caption::PadStart, 478.0f, 345.0f},    // ... with its Start
};
constexpr AddedKey helpKeys[] = {
    {Caption::HelpPauses, 168.5f, 432.0f},  // after "P play · C controls"
    {Caption::HelpCluster, 28.5f, 460.0f},  // under it, at the foot of the picture
};
constexpr AddedKey menuKeys[] = {
    {Caption::MenuOptions, 540.0f, 450.0f},  // after the line of F1 and Escape, at the picture's foot
};

std::span<const AddedKey> addedKeysOver(GameState screen) {
    if (screen == GameState::Controls) return controlsKeys;
    if (screen == GameState::Help) return helpKeys;
    if (screen == GameState::Menu) return menuKeys;
    return {};
}

void drawScreenKeys(GameState screen) {
    for (const AddedKey& key : addedKeysOver(screen)) {
        const AtlasRect rect = captionRect(key.caption);
        drawCaption(key.caption, key.left + rect.width / 2, frameHeight - key.top - rect.height, rect.height, 1.0f);
    }
}
