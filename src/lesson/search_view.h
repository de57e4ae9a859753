// The lesson's read-outs of the planning search, as of the last refresh: the
// record of each estimate's search, the search watched up to a chosen
// selection, the truly shortest route's cells, and why no route was found.
#pragma once

#include "path/path.h"

// What searchNumber reads out of one estimate's search, by its place.
enum SearchNumber { SEARCH_SELECTIONS, SEARCH_REACHABLE, SEARCH_STEPS, SEARCH_COST, SEARCH_CLOSED, SEARCH_NUMBER_COUNT };

// What searchSelection reads out of one selection.
enum SelectionField {
    SELECTION_X,
    SELECTION_Z,
    SELECTION_G,
    SELECTION_H,
    SELECTION_F,
    SELECTION_PARENT_X,
    SELECTION_PARENT_Z,
    SELECTION_TIES,
    SELECTION_REACHED,
    SELECTION_FIELD_COUNT
};

// What searchSelectionReached reads out of a neighbour a selection reached.
enum ReachedField { REACHED_X, REACHED_Z, REACHED_G, REACHED_H, REACHED_F, REACHED_IMPROVED, REACHED_FIELD_COUNT };

// What searchWatchCell reads out of a cell of the watched search.
enum WatchField {
    WATCH_STATE,
    WATCH_G,
    WATCH_H,
    WATCH_F,
    WATCH_PARENT_X,
    WATCH_PARENT_Z,
    WATCH_TAKEN,
    WATCH_REACHED_NOW,
    WATCH_FIELD_COUNT
};

enum WatchState { WATCH_NOT_REACHED, WATCH_OPEN, WATCH_CLOSED };

// Why the seeker has no route, as far as it knows the world.
enum NoRoute { NO_ROUTE_FOUND, NO_ROUTE_TARGET_SHUT_IN, NO_ROUTE_SEEKER_SHUT_IN, NO_ROUTE_CRATES_DIVIDE };

// Records every estimate's search of the world as it is now and keeps
// SHORTEST's route; the watched search keeps its estimate and moves to its
// end, where it shows what the plan shows.
void searchViewRefresh(const Shortest& shortest);

// Every function below answers -1 for any argument out of range.
// FIELD is a SearchNumber.
int searchNumber(int estimate, int field);
// The route's cell at INDEX as x * GRID_SIZE + z, the next step first.
int searchRouteCell(int estimate, int index);
// FIELD is a SelectionField; a parent's x and z are -1 for the first.
int searchSelection(int estimate, int index, int field);
// The Kth neighbour selection INDEX opened or improved; FIELD is a ReachedField.
int searchSelectionReached(int estimate, int index, int k, int field);
// Watches ESTIMATE's search as it stood after POSITION selections, clamped
// to 0..selections; returns the position used.
int searchWatch(int estimate, int position);
// FIELD is a WatchField; numbers and parents are -1 for a cell not reached.
int searchWatchCell(int x, int z, int field);
// The truly shortest route's cell at INDEX, as searchRouteCell gives them.
int shortestRouteCell(int index);
// A NoRoute value for the world as of the last refresh.
int noRouteReason();
