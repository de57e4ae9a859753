// The lesson's counts as one record, for the parts that set the world whole
// (edits, back and forward, world codes) and keep or put back the counts.
#pragma once

#include <cstdint>

// Steps are counted up to this and no further, so that every walk's counts,
// and its cost at 14 a step, fit the world code's fields.
constexpr int32_t STEP_LIMIT = 100000000;

struct LessonCounts {
    int32_t stepsTaken;
    int32_t replans;
    int32_t walkCost;
    int32_t lastStep;
};

LessonCounts lessonCounts();
// Plans afresh from the world as it is now, counting nothing, and takes
// COUNTS as the lesson's own.
void lessonSet(const LessonCounts& counts);
