// pause.h -- play held still: P, the Pause key or a controller's Start, and a window that loses the keyboard
#pragma once

// True while play is paused: the loop then neither steps the world nor moves the animation, and
// the scene is drawn as it stands with "Paused" over it.
bool gamePaused();

// Once per frame pass, after the pass's own work: a fresh press of a pause key in play pauses or
// resumes. wasPlaying says the pass began in play, so that the P that led into play does not
// pause it at once; keysTaken that another screen over the pause (the options) had the keys.
void updatePause(bool wasPlaying, bool keysTaken = false);

void pauseForFocusLoss();  // the window lost the keyboard: play pauses, if the player wants that
void forgetPause();        // a new window: nothing is paused, and a pause key must be seen up first
