// signals.cpp -- SIGTERM, SIGINT and SIGHUP recorded as a request to end, and passed on to a box's helper
#include "app/signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Lives in a page shared with every child the game forks, so that the game learns its helper's
// process id and a helper forked just as the signal came sees that it is not wanted. Each side
// writes its own field before reading the other's, so one of them always acts.
struct Shared {
    std::atomic<int> ended{0};
    std::atomic<pid_t> helper{0};  // the last forked child, until the game has waited for it
};

Shared* shared = nullptr;
pid_t forkingProcess = 0;  // set in the parent just before each fork; the child sees its copy

void onEndingSignal(int) {
    shared->ended.store(1);
    const pid_t helper = shared->helper.load();
    if (helper > 0) kill(helper, SIGTERM);
}

void beforeFork() { forkingProcess = getpid(); }

// In every child, right after fork: the ending signals do what they do to any program, the
// child goes when its parent does, and it goes at once if the game has already been told to end
// or its parent is already gone.
void inForkedChild() {
    for (int signal : endingSignals) ::signal(signal, SIG_DFL);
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
    for (int signal : endingSignals) sigaction(signal, &action, nullptr);
}

bool endSignalled() { return shared && shared->ended.load(); }

void forgetForkedHelper() {
    if (shared) shared->helper.store(0);
}
