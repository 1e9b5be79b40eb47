// signals.h -- SIGTERM, SIGINT and SIGHUP end the game the way closing its window does
//
// The handler only records the request; the main loop turns it into a close request, and no
// message box is shown once it has come. A box already up goes at once: SDL shows boxes on X11
// from a forked helper process, which the game's signal ends.
#pragma once

void endOnSignals();   // main() installs the handlers once, before anything else runs
bool endSignalled();   // a signal has asked the game to end
void forgetForkedHelper();  // the helper of the last message box has been waited for
