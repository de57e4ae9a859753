// The lessons' table. Three worlds were built by the edits on open floor;
// the estimate's mistake is the clock's world of second 1065 with fog off.
// The lesson tests check that each shows what its sentence says.
#include "lesson/lessons.h"

const Lesson LESSONS[LESSON_COUNT] = {
    {"wall-in-fog", "A wall behind the fog",
     "With fog on, the seeker plans straight through the fog; watch the route bend late, when the wall comes "
     "into view.",
     "AQMKEAoBAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP4PAAAAAAAAAAAAAAAAAAAAAAAAAAD_"
     "_______x_x____H__________________________________________________wAAAKS9gXI"},
    {"shut-in-target", "The target shut in",
     "Crates close the target in, yet with fog on the seeker still plans through the fog it has not seen, until "
     "the walls come into view and no route is left.",
     "AQQKDwoBAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADgCgAAAOAAAAAAAAAAD_"
     "_________x____H_H________________________________________________wAAAPTQA2c"},
    {"estimate-mistake", "The estimate's mistake",
     "Fog is off and the seeker knows every crate, yet its route costs more than the cheapest route: its "
     "estimate counts a diagonal step as 20 where it costs 14.",
     "AQcDDw0AAAAApjygKQqABEK8II8aDntHADCs1YQhLUgioEmSRAViEoIEAwREAA5Q4gSxAJWJgEH8"
     "_8_________________j_z_-_-P______________________________________wAAADDjC2w"},
    {"corner-squeeze", "No squeezing between corners",
     "Two crates that meet only at a corner still block the diagonal between them, so the route goes around.",
     "AQYGDw8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAIAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAD_"
     "________________8f8f___x_________________________________________wAAAB7a87Y"},
};
