// loop.h -- the program's start, its main loop one pass at a time, and its end
#pragma once

class Platform;

constexpr const char* firstCaption = "Tarvenna";
constexpr const char* toggleCaption = "Quorvik & Dalmo 'Wolmer' Grastel's TGA Loading Tutorial";

// How the first window opens: as the player answers the question, or as the command line said.
enum class StartWindow { Ask, FullScreen, Windowed };
extern StartWindow startWindow;  // Ask unless main() was told otherwise

// Asks the full-screen question and opens the first window. False: the program ends, with
// loopExitCode() 1 when the window could not be made and 0 when a signal ended the question.
bool startGame();
// Installs the platform, then startGame: for tests, tools and benchmarks that bring their own.
bool startGameOn(Platform& installed);

// One pass of the main loop: one waiting event, or else one frame. False once the loop has ended
// (the window is then already released) and loopExitCode() holds the program's exit code.
bool runPass();
int loopExitCode();

// The whole program after the platform is installed: start, passes until the end, the exit code.
int runGame();
