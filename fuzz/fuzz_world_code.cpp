// libFuzzer target for the world code's decoder: every input is a code as a
// person might paste it. A code is either refused, leaving the world and the
// lesson exactly as they were, or opened into a sound state whose own code
// is the input itself, since each state has one spelling; going back then
// returns the world the code was opened over, byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lesson/history.h"
#include "lesson/lesson.h"
#include "lesson/world_code.h"
#include "lesson/world_state.h"
#include "world/world.h"

namespace {

// The world every input is opened over: the clock's world of one second,
// built once, since planning it for each input would cost most of the run.
constexpr time_t START_SECOND = 1065;

World start;
bool started;

void fail(const char* why)
{
    fprintf(stderr, "fuzz_world_code: %s\n", why);
    abort();
}

bool sameStates(const WorldState& a, const WorldState& b)
{
    return a.seeker.x == b.seeker.x && a.seeker.z == b.seeker.z && a.target.x == b.target.x &&
           a.target.z == b.target.z && a.fogOfWar == b.fogOfWar && memcmp(a.crates, b.crates, sizeof a.crates) == 0 &&
           memcmp(a.fogged, b.fogged, sizeof a.fogged) == 0 && a.counts.stepsTaken == b.counts.stepsTaken &&
           a.counts.replans == b.counts.replans && a.counts.walkCost == b.counts.walkCost &&
           a.counts.lastStep == b.counts.lastStep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!started) {
        buildWorldAt(START_SECOND);
        lessonRefresh(REFRESH_WORLD_STARTED);
        memcpy(&start, &world, sizeof start);
        started = true;
    }

    lessonCodeClear();
    size_t put = 0;
    while (put < size && lessonCodePut(data[put]))
        ++put;
    if (put < size && put != CODE_CAPACITY)
        fail("the buffer refused a character before it was full");
    int result = lessonCodeOpen();
    if (result < CODE_OPENED || result > CODE_IMPOSSIBLE)
        fail("a result that is none");

    WorldState decoded;
    memset(&decoded, 0, sizeof decoded);
    if (decodeState(reinterpret_cast<const char*>(data), static_cast<int>(put), decoded) != result)
        fail("the decoder and the lesson disagree");
    if (result != CODE_OPENED) {
        if (memcmp(&start, &world, sizeof start) != 0)
            fail("a refused code changed the world");
        if (lessonHistory(HISTORY_BACK) != 0)
            fail("a refused code became an action");
        return 0;
    }
    if (!stateSound(decoded))
        fail("an opened code holds a state that breaks the rules");
    if (!sameStates(decoded, captureState()))
        fail("the world opened is not the state decoded");
    if (lessonHistory(HISTORY_BACK) != 1)
        fail("an opened code is not one action");
    char again[CODE_CAPACITY];
    int length = encodeState(decoded, again);
    if (static_cast<size_t>(length) != put || memcmp(again, data, put) != 0)
        fail("an opened code is not the one its state writes");
    if (!lessonBack() || memcmp(&start, &world, sizeof start) != 0)
        fail("back from an opened code is not the world it was opened over");
    return 0;
}
