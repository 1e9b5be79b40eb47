// posix_files.h -- the POSIX file calls the settings make, in their Windows forms, for the Windows build only
//
// Included last, after every system header, by a file written for POSIX: it names the same calls,
// and each goes to a Windows form that takes a UTF-8 path and gives POSIX's errno. A rename
// replaces the file it lands on, as POSIX's does (MoveFileExW, written through); a folder lock is a
// named mutex of the session, which Windows lets go of when its game dies.
#pragma once

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>

#include "platform/windows/system_windows.h"

int removeFilePath(const char* path);
int makeFolderPath(const char* path);           // EEXIST also for a drive, "C:"
int replaceFilePath(const char* from, const char* to);
int linkFilePath(const char* from, const char* to);  // a hard link, where the file system has them
int makeUniqueFile(char* pattern);              // pattern ends in XXXXXX, which is filled in

// The folder's lock, held by one game of the session at a time; nullptr when not taken.
void* lockFolder(const std::string& folder, bool wait);
void unlockFolder(void* lock);
// Calls each(name) for every file directly in folder.
void eachFileIn(const std::string& folder, void (*each)(const std::string& folder, const char* name, const void* data),
                const void* data);

constexpr int LOCK_EX = 2;
constexpr int LOCK_NB = 4;
#define O_NONBLOCK 0
#define O_CLOEXEC 0
#define O_DIRECTORY 0  // a folder cannot be opened as a file: the folder's flush is left out
#define open(...) openPath(__VA_ARGS__)
#define unlink(path) removeFilePath(path)
#define mkdir(path, mode) makeFolderPath(path)
#define rename(from, to) replaceFilePath(from, to)
#define link(from, to) linkFilePath(from, to)
#define fsync(file) _commit(file)
#define mkostemp(pattern, flags) makeUniqueFile(pattern)
