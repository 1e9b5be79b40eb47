// system_windows.cpp -- UTF-8 paths to wide ones, opening files, the pacing sleep and the starting console
#include "platform/windows/system_windows.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <time.h>
#include <windows.h>

// Not in MinGW's headers of Debian 12: the timer that keeps sub-millisecond time (Windows 10 1803).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

constexpr int64_t nanosecondsPerTimerStep = 100;  // SetWaitableTimer counts in 100 ns steps
constexpr int64_t nanosecondsPerMillisecond = 1000000;
constexpr UINT schedulerTickMilliseconds = 1;  // asked for where the high-resolution timer is missing

std::wstring widePath(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (length <= 0) return L"";
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), length);
    wide.resize(size_t(length - 1));
    return wide;
}

std::string utf8Text(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return "";
    std::string text(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.resize(size_t(length - 1));
    return text;
}

int openPath(const char* path, int flags, int mode) {
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        errno = ENOENT;
        return -1;
    }
    return _wopen(wide.c_str(), flags | _O_BINARY | _O_NOINHERIT, mode);
}

bool isFolderPath(const char* path) {
    const DWORD attributes = GetFileAttributesW(widePath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FILE* openRegularFileForReading(const char* path) {
    const int fd = openPath(path, _O_RDONLY);
    if (fd < 0) return nullptr;
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "rb");
    if (!file) _close(fd);
    return file;
}

static int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The high-resolution timer where Windows has it; before, an ordinary one over a scheduler that
// ticks every millisecond rather than every 15.6.
static HANDLE makeTimer() {
    if (HANDLE fine = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS))
        return fine;
    timeBeginPeriod(schedulerTickMilliseconds);
    return CreateWaitableTimerW(nullptr, FALSE, nullptr);
}

void sleepUntilMonotonic(int64_t due) {
    static const HANDLE timer = makeTimer();  // made once and kept: the pacing sleeps after every present
    const int64_t left = due - monotonicNanoseconds();
    if (left <= 0) return;
    if (timer) {
        LARGE_INTEGER when;
        when.QuadPart = -(left / nanosecondsPerTimerStep);  // negative: from now
        if (SetWaitableTimer(timer, &when, 0, nullptr, nullptr, FALSE)) {
            WaitForSingleObject(timer, INFINITE);
            return;
        }
    }
    Sleep(DWORD((left + nanosecondsPerMillisecond - 1) / nanosecondsPerMillisecond));
}

void useStartingConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    // Only streams that go nowhere: a redirected output keeps its file or pipe.
    if (_fileno(stdout) < 0 || _get_osfhandle(_fileno(stdout)) < 0) std::freopen("CONOUT$", "w", stdout);
    if (_fileno(stderr) < 0 || _get_osfhandle(_fileno(stderr)) < 0) std::freopen("CONOUT$", "w", stderr);
}
