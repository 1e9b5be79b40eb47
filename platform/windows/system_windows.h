// system_windows.h -- the Windows forms of the few system services the game asks POSIX for on Linux
//
// Paths inside the game are UTF-8, as on Linux; these take them so and hand Windows wide ones.
// Only the Windows build compiles or includes this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

std::wstring widePath(const char* utf8);    // "" for text that is not UTF-8
std::string utf8Text(const wchar_t* wide);

// _wopen of a UTF-8 path, always binary, never inherited by a child process.
int openPath(const char* path, int flags, int mode = 0);
bool isFolderPath(const char* path);
// The file at path for reading when it is a regular file, else nullptr.
FILE* openRegularFileForReading(const char* path);

// Asleep until the monotonic clock (CLOCK_MONOTONIC's nanoseconds) reads due, on a high-resolution
// timer where Windows has one and otherwise with the scheduler's tick at a millisecond.
void sleepUntilMonotonic(int64_t due);

// A windowed program has no console of its own: the console it was started from, if any, takes its
// standard output and error, so that --help and --version are read where they were asked.
void useStartingConsole();
