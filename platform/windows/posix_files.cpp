// posix_files.cpp -- removing, making, replacing and linking files, unique names, folder locks and listings on Windows
#include "platform/windows/posix_files.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <random>

constexpr std::string_view uniqueMark = "XXXXXX";
constexpr std::string_view uniqueLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int mostUniqueTries = 100;  // names tried before a unique file is given up
constexpr const wchar_t* lockPrefix = L"Local\\tarvenna-lock-";  // one session's games see it

// Windows' error of the last call as POSIX's errno, for the ones a file's caller tells apart.
static int failWith() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
    return -1;
}

int removeFilePath(const char* path) { return DeleteFileW(widePath(path).c_str()) ? 0 : failWith(); }

int makeFolderPath(const char* path) {
    if (CreateDirectoryW(widePath(path).c_str(), nullptr)) return 0;
    const DWORD fault = GetLastError();
    if (isFolderPath(path)) {
        errno = EEXIST;
        return -1;
    }
    SetLastError(fault);
    return failWith();
}

int replaceFilePath(const char* from, const char* to) {
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? 0
               : failWith();
}

int linkFilePath(const char* from, const char* to) {
    return CreateHardLinkW(widePath(to).c_str(), widePath(from).c_str(), nullptr) ? 0 : failWith();
}

int makeUniqueFile(char* pattern) {
    const size_t length = std::strlen(pattern);
    if (length < uniqueMark.size() || std::string_view(pattern + length - uniqueMark.size()) != uniqueMark) {
        errno = EINVAL;
        return -1;
    }
    static std::random_device seed;
    static std::minstd_rand letters(seed());
    for (int attempt = 0; attempt < mostUniqueTries; attempt++) {
        for (size_t i = length - uniqueMark.size(); i < length; i++)
            pattern[i] = uniqueLetters[letters() % uniqueLetters.size()];
        const int file = openPath(pattern, _O_WRONLY | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE);
        if (file >= 0 || errno != EEXIST) return file;
    }
    return -1;
}

void* lockFolder(const std::string& folder, bool wait) {
    // The folder's name, folded to one case and one separator, names the mutex: a mutex's name
    // may hold no backslash after its prefix.
    std::wstring name = widePath(folder.c_str());
    for (wchar_t& c : name)
        c = c == L'\\' || c == L'/' || c == L':' ? L'_' : wchar_t(towlower(c));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, (std::wstring(lockPrefix) + name).c_str());
    if (!mutex) return nullptr;
    const DWORD got = WaitForSingleObject(mutex, wait ? INFINITE : 0);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) return mutex;  // abandoned: its game died holding it
    CloseHandle(mutex);
    return nullptr;
}

void unlockFolder(void* lock) {
    if (!lock) return;
    ReleaseMutex(HANDLE(lock));
    CloseHandle(HANDLE(lock));
}

void eachFileIn(const std::string& folder, void (*each)(const std::string& folder, const char* name, const void* data),
                const void* data) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((widePath(folder.c_str()) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) each(folder, utf8Text(found.cFileName).c_str(), data);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
