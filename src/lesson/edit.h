// Edits of the true terrain and the pawns, made on the page's map. Each keeps
// the world's rules, replans at once and is one action in the history.
#pragma once

enum EditKind {
    EDIT_PLACE_CRATE,
    EDIT_REMOVE_CRATE,
    EDIT_MOVE_SEEKER,
    EDIT_MOVE_TARGET,
    EDIT_CLEAR_CRATES,
    EDIT_COVER_FOG,
    EDIT_KIND_COUNT
};

// What came of an edit: done; nothing to do (not an action); refused since
// the cell is off the grid, a crate would stand on a pawn, or a pawn on a
// crate.
enum EditResult { EDIT_DONE, EDIT_UNCHANGED, EDIT_OFF_GRID, EDIT_ON_PAWN, EDIT_ON_CRATE };

// Makes the edit KIND (an EditKind) at the cell (X, Z), which clearing the
// crates and covering the fog ignore. An EditResult, or -1 for any other kind.
// The step count and the replans stay as they were; moving the seeker
// reveals around it as a step does, and covering the fog fogs every cell but
// the seeker's block.
int lessonEdit(int kind, int x, int z);
