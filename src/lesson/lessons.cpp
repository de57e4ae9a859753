// The lessons' table. Each code was made with the page's own edits and is
// checked by the lesson tests to show what its sentence says.
#include "lesson/lessons.h"

const Lesson LESSONS[LESSON_COUNT] = {
    {"wall-in-fog", "A wall behind the fog",
     "With fog on, the seeker plans straight through the fog; watch the route bend late, when the wall comes "
     "into view.",
     "TODO"},
    {"shut-in-target", "The target shut in",
     "Crates close the target in, but with fog on the seeker still plans through the fog it has not seen, until "
     "the walls come into view and no route is left.",
     "TODO"},
    {"estimate-mistake", "The estimate's mistake",
     "Fog is off and the seeker knows every crate, yet its route costs more than the cheapest route: its "
     "estimate counts a diagonal step as 20 where it costs 14.",
     "TODO"},
    {"corner-squeeze", "No squeezing between corners",
     "Two crates that meet only at a corner still block the diagonal between them, so the route goes around.",
     "TODO"},
};
