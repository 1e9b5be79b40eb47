// lessons.h -- a newcomer's lessons: one hint line at a time, under the tunnel, as each applies
#pragma once

#include "additions/extras.h"

struct Player;

// After each step of play, with the sounds the step reported still queued; before is the craft
// as the step found it. Notes what applies now and what the player has done, and moves the line
// on. A lesson is shown, once a game, while it applies and has not been learnt, learnt once the
// player has done what it says (extras.lessonsLearnt); one whose fault ended a game comes again
// in the next, learnt or not.
void watchLessons(float dt, const Player& before);

// The lesson on show and how much of it shows (0 to 1, fading in and out); false when none.
bool lessonShowing(Lesson& lesson, float& opacity);

// What ended the last game, as the lesson that teaches against it: Lesson::Count when no lesson
// does (the game is not over, or nothing hurt the craft).
Lesson lessonOfTheEnd();

// Whether Barriers close together lie in view ahead of the craft: a stair or a cluster.
bool barriersCloseTogetherAhead();

void forgetLessons();  // a new scene: nothing on show, nothing waiting
