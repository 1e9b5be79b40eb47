// tries.h -- a try at a level: what it did, told on Game Over and Level Completed, and R to try again at once
#pragma once

// After each step of the rules: a try starts as play starts and its time runs while the rules do,
// as the player lived it (slowed play counts as long as it took). dt is the rules' step;
// percent the pace they ran at.
void watchTry(float dt, int percent);
float trySeconds();  // the last try's time in play

// R pressed afresh on Game Over (a controller's Start presses R there). Never in classic.
bool retryKeyPressed();
void tryKeysSeen();  // every frame pass, so that a held R asks only once

void forgetTries();  // a new window
