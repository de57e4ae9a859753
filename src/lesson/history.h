// Back and forward through the lesson's last actions: a step that moved the
// seeker, a menu choice, a done edit, an opened world code.
#pragma once

// What lessonHistory reads out, by its place.
enum HistoryField { HISTORY_BACK, HISTORY_FORWARD };

// Hundreds more than a lesson needs: a class can go back over every step of
// the longest walk the grid allows.
constexpr int HISTORY_ACTIONS = 511;

// Called by every refresh: a new world starts the history over, and a step
// that moved the seeker (STEPPED) or a menu choice is an action.
void historyAfterRefresh(int kind, bool stepped);
// Records the state as it is now as a new action, after an edit or an opened
// world code; the actions that were forward of the current one are dropped.
void historyPush();
// One action back or forward: the world and the counts as they were, planned
// afresh. True when there was an action to move to.
bool lessonBack();
bool lessonForward();
// How many actions back or forward (a HistoryField) are possible; -1 for any
// other field.
int lessonHistory(int which);
