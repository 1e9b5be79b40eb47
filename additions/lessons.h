// lessons.h -- a newcomer's lessons: one hint line at a time, under the tunnel, as each applies
#pragma once

#include "additions/extras.h"

// After each step of play, with the sounds the step reported still queued: notes what applies
// now, and moves the line on. A lesson shown to its end is taught (extras.lessonsTaught) and
// never shown again.
void watchLessons(float dt);

// The lesson on show and how much of it shows (0 to 1, fading in and out); false when none.
bool lessonShowing(Lesson& lesson, float& opacity);

void forgetLessons();  // a new scene: nothing on show, nothing waiting
