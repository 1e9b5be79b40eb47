// keys.h -- the key table: one down flag per virtual-key code, the whole input of a frame
#pragma once

#include <cstdint>

constexpr int keyTableSize = 256;
constexpr int noKey = -1;  // a button or a screen that stands for no key
using KeyTable = uint8_t[keyTableSize];

extern KeyTable keyDown;  // true while the key is down; set by the window's event handling

// Virtual-key codes. A letter key is its upper-case ASCII code, a digit its ASCII digit.
constexpr int keyBackspace = 0x08;
constexpr int keyTab = 0x09;
constexpr int keyReturn = 0x0D;
constexpr int keyShift = 0x10;
constexpr int keyControl = 0x11;
constexpr int keyPause = 0x13;
constexpr int keyCapsLock = 0x14;
constexpr int keyEscape = 0x1B;
constexpr int keySpace = 0x20;
constexpr int keyPageUp = 0x21;
constexpr int keyPageDown = 0x22;
constexpr int keyEnd = 0x23;
constexpr int keyHome = 0x24;
constexpr int keyArrowLeft = 0x25;
constexpr int keyArrowUp = 0x26;
constexpr int keyArrowRight = 0x27;
constexpr int keyArrowDown = 0x28;
constexpr int keyInsert = 0x2D;
constexpr int keyDelete = 0x2E;
constexpr int keyF1 = 0x70;  // F2 to F12 follow in order

constexpr int keyA = 'A';
constexpr int keyC = 'C';
constexpr int keyD = 'D';
constexpr int keyE = 'E';
constexpr int keyH = 'H';
constexpr int keyM = 'M';
constexpr int keyN = 'N';  // sound off and on: the loop's, not the rules'
constexpr int keyO = 'O';  // the options screen, from the menu and a paused game
constexpr int keyP = 'P';
constexpr int keyR = 'R';  // a lost game tried again at once
constexpr int keyS = 'S';
constexpr int keyU = 'U';  // music off and on: the loop's, like N
constexpr int keyW = 'W';
