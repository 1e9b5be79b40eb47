// signals_windows.cpp -- Ctrl-C, Ctrl-Break, the console closing and the session ending recorded as a request to end
//
// Windows' form of signals.cpp: the console's handler runs on a thread of its own, records the
// request, which the main loop turns into a close request as for a signal, and for the events after
// which Windows ends the process itself (the console closing, logging off, shutting down) holds that
// thread long enough for the game to end cleanly first; the game's own end then ends the process.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>

namespace {

// Windows ends the process 5 s after a console closes; the session's end waits longer.
constexpr DWORD endGraceMilliseconds = 4000;

std::atomic<bool> ended{false};
bool installed = false;

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: ended.store(true); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        ended.store(true);
        Sleep(endGraceMilliseconds);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void endOnSignals() {
    if (installed) return;
    installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

bool endSignalled() { return ended.load(); }

// Boxes are the game's own windows on Windows, with no helper process to end.
void messageBoxOpening() {}
void messageBoxClosed() {}
