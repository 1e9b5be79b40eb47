// signals.cpp -- SIGTERM, SIGINT and SIGHUP recorded as a request to end, and passed on to a box's helper
#include "platform/signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int endingSignalCount = int(sizeof endingSignals / sizeof endingSignals[0]);

// Lives in a page shared with every child the game forks, so that the game learns the process id
// of a message box's helper, and a helper forked just as the signal came sees that it is not
// wanted. Each side writes its own field before reading the other's, so one of them always acts.
struct Shared {
    std::atomic<int> ended{0};
    std::atomic<int> boxOpen{0};   // the game is inside a message box; its children are the box's
    std::atomic<pid_t> helper{0};  // the box's helper, while the box is open
};

Shared* shared = nullptr;
pid_t forkingProcess = 0;  // set in the parent just before each fork; the child sees its copy
bool taken[endingSignalCount] = {};                 // the game handles it: it was not ignored
struct sigaction before[endingSignalCount] = {};   // what each was before, for the children

// A second signal while the game ends gives the teardown the first one started this long to
// finish (it gives the desktop its display mode back); only a game still running then ends at once.
constexpr unsigned endGraceSeconds = 3;
volatile sig_atomic_t repeatedSignal = 0;  // the signal that came again, to end with once the grace is over

void onGraceOver(int) {
    const int ending = repeatedSignal;
    ::signal(ending, SIG_DFL);
    raise(ending);
}

void onEndingSignal(int signal) {
    const int savedErrno = errno;  // the interrupted code may be about to read it
    if (shared->ended.exchange(1)) {
        if (!repeatedSignal) {
            repeatedSignal = signal;
            ::signal(SIGALRM, onGraceOver);
            alarm(endGraceSeconds);
        }
        errno = savedErrno;
        return;
    }
    const pid_t helper = shared->helper.load();
    if (shared->boxOpen.load() && helper > 0) kill(helper, SIGTERM);
    errno = savedErrno;
}

void beforeFork() { forkingProcess = getpid(); }

// In every child, right after fork: the ending signals do what they did before the game took
// them. A box's helper also goes when its parent does, and at once if the game has already been
// told to end or its parent is already gone.
void inForkedChild() {
    for (int i = 0; i < endingSignalCount; i++)
        if (taken[i]) sigaction(endingSignals[i], &before[i], nullptr);
    if (!shared->boxOpen.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    shared->helper.store(getpid());
    if (shared->ended.load() || getppid() != forkingProcess) _exit(1);
}

}  // namespace

void endOnSignals() {
    if (shared) return;
    void* page = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return;  // the default actions stay: a signal still ends the game
    shared = new (page) Shared;
    pthread_atfork(beforeFork, nullptr, inForkedChild);

    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < endingSignalCount; i++) {
        // A signal the user chose to ignore (nohup, a background job) stays ignored.
        if (sigaction(endingSignals[i], nullptr, &before[i]) != 0 || before[i].sa_handler == SIG_IGN) continue;
        taken[i] = sigaction(endingSignals[i], &action, nullptr) == 0;
    }
}

bool endSignalled() { return shared && shared->ended.load(); }

void messageBoxOpening() {
    if (!shared) return;
    shared->helper.store(0);
    shared->boxOpen.store(1);
}

void messageBoxClosed() {
    if (!shared) return;
    shared->boxOpen.store(0);
    shared->helper.store(0);
}
