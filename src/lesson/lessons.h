// The ready-made lessons: worlds prepared to show one idea each, kept as
// world codes, with a name and one sentence on what to watch.
#pragma once

struct Lesson {
    const char* id;
    const char* name;
    const char* watch;
    const char* code;
};

constexpr int LESSON_COUNT = 4;

extern const Lesson LESSONS[LESSON_COUNT];
