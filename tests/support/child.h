// child.h -- runs part of a test in a forked child and brings back what it reported
#pragma once

#include <functional>
#include <string>

// Runs scenario in a child process and returns the text it returned, for a part of a test that
// changes its process for good (a resource limit, signal handlers) or may never return. A child
// that does not finish gives "child died: ..." or "child killed by ...", the signal's name.
std::string reportFromChild(const std::function<std::string()>& scenario);
