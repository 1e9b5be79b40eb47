// signals.h -- SIGTERM, SIGINT and SIGHUP end the game the way closing its window does
//
// The handler only records the request; the main loop turns it into a close request, and no
// message box is shown once it has come. A box already up goes at once: SDL shows boxes on X11
// from a forked helper process, which the game's signal ends. A second signal lets the teardown
// finish, so that the desktop gets its display mode back, and ends the game only if it is still
// running a few seconds later. A signal that was ignored when the game started stays ignored.
#pragma once

void endOnSignals();   // main() installs the handlers once, before anything else runs
bool endSignalled();   // a signal has asked the game to end
// Around every message box: a child forked meanwhile is the box's helper, which a signal ends.
void messageBoxOpening();
void messageBoxClosed();
