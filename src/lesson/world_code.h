// World codes: a whole lesson state as a short text of A-Z a-z 0-9 - and _
// (safe in an address fragment), with a check that refuses damage, and the
// lesson's one buffer through which the page reads and writes a code a
// character at a time.
#pragma once

#include "lesson/world_state.h"

// What came of opening a code: opened; no characters; not a world code
// (a character outside the alphabet, a length no code has, a version or
// layout this program does not write); the check fails (a changed or lost
// character); or a sound code of a world that breaks the rules.
enum CodeResult { CODE_OPENED, CODE_EMPTY, CODE_MALFORMED, CODE_DAMAGED, CODE_IMPOSSIBLE };

// Room for the longest code this program writes, and then some.
constexpr int CODE_CAPACITY = 256;

// Writes STATE's code into OUT (CODE_CAPACITY characters at least, no
// terminator) and returns its length.
int encodeState(const WorldState& state, char* out);
// Reads the LENGTH characters of CODE into STATE, whose last-step reason is
// none; STATE is written only when the result is CODE_OPENED.
CodeResult decodeState(const char* code, int length, WorldState& state);

// Writes the current state's code into the buffer; its length.
int lessonCodeLength();
// The buffer's character I as a char code; -1 past the end.
int lessonCodeChar(int i);
void lessonCodeClear();
// Appends the character CHARCODE; false, appending nothing, once the buffer
// is full.
bool lessonCodePut(int charCode);
// Opens the buffer's code: a CodeResult. Only an opened code changes the
// world, as one action in the history.
int lessonCodeOpen();
