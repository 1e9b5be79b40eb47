// child.cpp -- a test's scenario in a forked child, its report read back through a pipe
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

std::string reportFromChild(const std::function<std::string()>& scenario) {
    int channel[2];
    if (pipe(channel) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return "no child process";
    }
    if (child == 0) {
        close(channel[0]);
        const std::string report = scenario();
        const ssize_t written = ::write(channel[1], report.data(), report.size());
        _exit(written == ssize_t(report.size()) ? 0 : 1);  // skips the leak check of a forked copy
    }
    close(channel[1]);
    std::string report;
    char part[256];
    for (ssize_t got; (got = ::read(channel[0], part, sizeof part)) > 0;) report.append(part, size_t(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return std::string("child killed by ") + strsignal(WTERMSIG(status)) + ": " + report;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child died: " + report;
    return report;
}
