// options.cpp -- the options screen's rows and keys, drawing it, and the line that confirms a change
#include "additions/options.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "additions/captions.h"
#include "additions/extras.h"
#include "additions/pause.h"
#include "flow/frame.h"
#include "flow/states.h"
#include "platform/keys.h"

// The screen's layout in the frame: a panel, the title, a row for each option, the keys.
constexpr float panelLeft = 96.0f;
constexpr float panelRight = frameWidth - panelLeft;
constexpr float panelBottom = 46.0f;
constexpr float panelTop = 432.0f;
constexpr float titleBottom = 376.0f;
constexpr float titleHeight = 40.0f;
constexpr float rowLeft = 120.0f;
constexpr float rowRight = frameWidth - rowLeft;
constexpr float firstRowTop = 358.0f;
constexpr float rowPitch = 38.0f;
constexpr float rowHeight = 32.0f;
constexpr float rowInset = 12.0f;      // a row's words keep this far from its ends
constexpr float wordsHeight = 19.0f;   // a row's words, as high as drawn
constexpr float keysBottom = 76.0f;    // the keys, and a controller's under them
constexpr float padKeysBottom = 56.0f;
constexpr float keysHeight = 14.0f;
constexpr float veilAlpha = 0.8f;
constexpr float panelAlpha = 0.85f;
constexpr float edgeAlpha = 0.6f;
constexpr float edgeWidth = 1.5f;
constexpr float chosenAlpha = 0.3f;
constexpr Tint chosenWords = {1.0f, 0.86f, 0.45f, 1.0f};  // the row chosen, warm
constexpr char percentMark[] = "%d%%";

// The line that confirms a change.
constexpr float confirmSeconds = 1.6f;
constexpr float confirmFade = 0.3f;
constexpr float confirmBottom = 450.0f;
constexpr float confirmHeight = 18.0f;
constexpr float confirmGap = 8.0f;  // between the row's name and its value
constexpr float confirmMargin = 10.0f;  // the dark band behind it reaches this far round it
constexpr float confirmBandAlpha = 0.6f;

constexpr Caption rowCaptions[optionRows] = {Caption::OptionSound,
                                             Caption::OptionMusic,
                                             Caption::OptionHints,
                                             Caption::OptionPauseOnFocusLoss,
                                             Caption::OptionStart,
                                             Caption::OptionSpeed,
                                             Caption::OptionBack};
constexpr Caption startCaptions[] = {Caption::ValueAsk, Caption::ValueWindow, Caption::ValueFullScreen};
static_assert(std::size(startCaptions) == std::size_t(StartMode::Count), "a caption for every way to start");

// The keys the screen reads, each acting once per press.
enum class OptionKey : uint8_t { Up, Down, Less, More, Leave, Count };
struct KeyUse {
    int key;
    OptionKey does;
};
constexpr KeyUse optionKeys[] = {
    {keyW, OptionKey::Up},        {keyArrowUp, OptionKey::Up},      {keyS, OptionKey::Down},
    {keyArrowDown, OptionKey::Down}, {keyA, OptionKey::Less},       {keyArrowLeft, OptionKey::Less},
    {keyD, OptionKey::More},      {keyArrowRight, OptionKey::More}, {keySpace, OptionKey::More},
    {keyReturn, OptionKey::More}, {keyO, OptionKey::Leave},         {keyM, OptionKey::Leave},
};

static bool showing = false;  // the screen is up
static OptionRow selected = OptionRow::Sound;
static bool wasDown[std::size(optionKeys)] = {};
static bool openKeyLatch = true;  // O was down at the last pass: opening needs a fresh press
static bool confirming = false;
static OptionRow confirmed = OptionRow::Sound;
static float confirmedFor = 0.0f;  // seconds

bool optionsOpen() { return showing; }
OptionRow optionSelected() { return selected; }

static bool* switchOf(OptionRow row) {
    switch (row) {
    case OptionRow::Sound: return &extras.sound;
    case OptionRow::Music: return &extras.music;
    case OptionRow::Hints: return &extras.hints;
    case OptionRow::PauseOnFocusLoss: return &extras.pauseOnFocusLoss;
    default: return nullptr;
    }
}

// One step along a list of count values, round at its ends.
static uint8_t stepped(uint8_t value, int step, int count) { return uint8_t(((value + step) % count + count) % count); }

void selectOption(OptionRow row) { selected = row; }

void changeOption(OptionRow row, int step) {
    selected = row;
    if (bool* on = switchOf(row)) {
        *on = !*on;
    } else if (row == OptionRow::Start) {
        extras.startMode = stepped(extras.startMode, step, int(StartMode::Count));
    } else if (row == OptionRow::Speed) {
        extras.gameSpeed = stepped(extras.gameSpeed, step, gameSpeedKinds);
    } else {
        showing = false;  // Back
        return;
    }
    confirmChange(row);
}

void updateOptions() {
    const bool openDown = keyDown[keyO] != 0;
    const bool openPressed = openDown && !openKeyLatch;
    openKeyLatch = openDown;
    if (!extras.additions()) {
        showing = false;
        return;
    }
    if (!showing) {
        for (size_t i = 0; i < std::size(optionKeys); i++) wasDown[i] = keyDown[optionKeys[i].key] != 0;
        if (openPressed && (gameState == GameState::Menu || gamePaused())) {
            showing = true;
            selected = OptionRow::Sound;
        }
        return;
    }
    // Screens that change under it (the window toggled, play ended) take it away.
    if (gameState != GameState::Menu && !gamePaused()) {
        showing = false;
        return;
    }
    bool pressed[int(OptionKey::Count)] = {};
    for (size_t i = 0; i < std::size(optionKeys); i++) {
        const bool down = keyDown[optionKeys[i].key] != 0;
        if (down && !wasDown[i]) pressed[int(optionKeys[i].does)] = true;
        wasDown[i] = down;
    }
    if (pressed[int(OptionKey::Leave)]) {
        showing = false;
        return;
    }
    if (pressed[int(OptionKey::Up)]) selected = OptionRow(stepped(uint8_t(selected), -1, optionRows));
    if (pressed[int(OptionKey::Down)]) selected = OptionRow(stepped(uint8_t(selected), 1, optionRows));
    if (pressed[int(OptionKey::Less)]) changeOption(selected, -1);
    else if (pressed[int(OptionKey::More)]) changeOption(selected, 1);
}

RowBox optionRowBox(OptionRow row) {
    const float top = firstRowTop - rowPitch * float(int(row));
    return {rowLeft, top - rowHeight, rowRight, top};
}

// ---- drawing ----

static void fill(float left, float bottom, float right, float top, float red, float green, float blue, float alpha) {
    glColor4f(red, green, blue, alpha);
    fillFrameRect(left, bottom, right, top);
}

// The panel's edge, as four thin quads: quads are what every screen draws.
static void outline(float left, float bottom, float right, float top, float alpha) {
    constexpr float red = 1.0f, green = 0.7f, blue = 0.4f;
    fill(left, bottom, right, bottom + edgeWidth, red, green, blue, alpha);
    fill(left, top - edgeWidth, right, top, red, green, blue, alpha);
    fill(left, bottom, left + edgeWidth, top, red, green, blue, alpha);
    fill(right - edgeWidth, bottom, right, top, red, green, blue, alpha);
}

// A caption with its left or right end at x.
static void drawFrom(Caption caption, float left, float bottom, float height, const Tint& tint) {
    drawCaption(caption, left + captionWidth(caption, height) / 2, bottom, height, tint);
}
static void drawTo(Caption caption, float right, float bottom, float height, const Tint& tint) {
    drawCaption(caption, right - captionWidth(caption, height) / 2, bottom, height, tint);
}

// A row's value, as its caption, or the speed in numbers; its width when drawn that high.
static float drawValue(OptionRow row, float right, float bottom, float height, const Tint& tint) {
    if (bool* on = switchOf(row)) {
        const Caption value = *on ? Caption::ValueOn : Caption::ValueOff;
        drawTo(value, right, bottom, height, tint);
        return captionWidth(value, height);
    }
    if (row == OptionRow::Start) {
        const Caption value = startCaptions[extras.startMode];
        drawTo(value, right, bottom, height, tint);
        return captionWidth(value, height);
    }
    if (row == OptionRow::Speed) {
        char text[8];
        std::snprintf(text, sizeof text, percentMark, gameSpeeds[extras.gameSpeed]);
        drawCaptionText(text, right, bottom, height, tint);
        return captionTextWidth(text, height);
    }
    return 0.0f;
}

void drawOptions() {
    if (!showing) return;
    glDisable(GL_TEXTURE_2D);
    fill(0, 0, frameWidth, frameHeight, 0.0f, 0.0f, 0.0f, veilAlpha);
    fill(panelLeft, panelBottom, panelRight, panelTop, 0.08f, 0.02f, 0.04f, panelAlpha);
    outline(panelLeft, panelBottom, panelRight, panelTop, edgeAlpha);
    const RowBox chosen = optionRowBox(selected);
    fill(chosen.left, chosen.bottom, chosen.right, chosen.top, 1.0f, 0.6f, 0.2f, chosenAlpha);
    glEnable(GL_TEXTURE_2D);

    const Tint plain;
    drawCaption(Caption::OptionsTitle, frameWidth / 2, titleBottom, titleHeight, plain);
    for (int i = 0; i < optionRows; i++) {
        const OptionRow row = OptionRow(i);
        const RowBox box = optionRowBox(row);
        const Tint& tint = row == selected ? chosenWords : plain;
        const float bottom = box.bottom + (rowHeight - wordsHeight) / 2;
        drawFrom(rowCaptions[i], box.left + rowInset, bottom, wordsHeight, tint);
        drawValue(row, box.right - rowInset, bottom, wordsHeight, tint);
    }
    drawCaption(Caption::OptionsKeys, frameWidth / 2, keysBottom, keysHeight, plain);
    drawCaption(Caption::OptionsPadKeys, frameWidth / 2, padKeysBottom, keysHeight, plain);
}

// ---- the line that confirms ----

void confirmChange(OptionRow row) {
    if (row == OptionRow::Back) return;
    confirming = true;
    confirmed = row;
    confirmedFor = 0.0f;
}

void confirmationStep(float seconds) {
    if (!confirming) return;
    confirmedFor += seconds;
    if (confirmedFor >= confirmSeconds) confirming = false;
}

// The row's name and its value, centred together.
void drawConfirmation() {
    if (!confirming || !extras.additions()) return;
    Tint tint;
    tint.alpha = std::clamp((confirmSeconds - confirmedFor) / confirmFade, 0.0f, 1.0f);
    const Caption name = rowCaptions[int(confirmed)];
    float valueWidth = 0.0f;
    if (bool* on = switchOf(confirmed)) valueWidth = captionWidth(*on ? Caption::ValueOn : Caption::ValueOff, confirmHeight);
    else if (confirmed == OptionRow::Start) valueWidth = captionWidth(startCaptions[extras.startMode], confirmHeight);
    else {
        char text[8];
        std::snprintf(text, sizeof text, percentMark, gameSpeeds[extras.gameSpeed]);
        valueWidth = captionTextWidth(text, confirmHeight);
    }
    const float width = captionWidth(name, confirmHeight) + confirmGap + valueWidth;
    const float left = (frameWidth - width) / 2;
    // A dark band under it, so that it reads over any screen's picture.
    glDisable(GL_TEXTURE_2D);
    fill(left - confirmMargin, confirmBottom - confirmMargin / 2, left + width + confirmMargin,
         confirmBottom + confirmHeight + confirmMargin / 2, 0.0f, 0.0f, 0.0f, confirmBandAlpha * tint.alpha);
    glEnable(GL_TEXTURE_2D);
    drawFrom(name, left, confirmBottom, confirmHeight, tint);
    drawValue(confirmed, left + width, confirmBottom, confirmHeight, tint);
}

void forgetOptions() {
    showing = false;
    confirming = false;
    openKeyLatch = true;
}
