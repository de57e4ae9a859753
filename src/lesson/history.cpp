// The history as a ring of compact whole states: the current one and, around
// it, those that back and forward return to. Keeping the current state's copy
// lets a refresh record an action after the world has already changed.
#include "lesson/history.h"

#include <algorithm>

#include "lesson/lesson.h"
#include "lesson/world_state.h"

namespace {

constexpr int SLOTS = HISTORY_ACTIONS + 1;

WorldState ring[SLOTS];
int current;
int backCount;
int forwardCount;
bool started;

void startHistory()
{
    current = 0;
    backCount = 0;
    forwardCount = 0;
    ring[current] = captureState();
    started = true;
}

bool menuChoice(int kind)
{
    return kind == MENU_RESET_PLAYERS || kind == MENU_RESET_TERRAIN || kind == MENU_FOG_OF_WAR;
}

}  // namespace

void historyAfterRefresh(int kind, bool stepped)
{
    if (kind == REFRESH_WORLD_STARTED)
        startHistory();
    else if (stepped || menuChoice(kind))
        historyPush();
}

void historyPush()
{
    if (!started) {
        startHistory();
        return;
    }
    current = (current + 1) % SLOTS;
    ring[current] = captureState();
    forwardCount = 0;
    // The oldest action gives way once the ring is full.
    backCount = std::min(backCount + 1, HISTORY_ACTIONS);
}

bool lessonBack()
{
    if (backCount == 0)
        return false;
    current = (current + SLOTS - 1) % SLOTS;
    --backCount;
    ++forwardCount;
    applyState(ring[current]);
    return true;
}

bool lessonForward()
{
    if (forwardCount == 0)
        return false;
    current = (current + 1) % SLOTS;
    ++backCount;
    --forwardCount;
    applyState(ring[current]);
    return true;
}

int lessonHistory(int which)
{
    switch (which) {
    case HISTORY_BACK: return backCount;
    case HISTORY_FORWARD: return forwardCount;
    default: return -1;
    }
}
