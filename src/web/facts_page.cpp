// Writes the numbers the page and its tests share with the program, taken
// from the program's own headers at build time: the grid's size, the lesson's
// fields, cell bits, last-step reasons and refresh kinds, the menu's values,
// the searches' estimates, numbers, fields and no-route reasons, the edits,
// their results, the history's read-outs, the world codes' results and the
// ready-made lessons. FOLDER/facts.js is a classic script that sets fogseek.facts before
// the page's other scripts run; FOLDER/facts.json is the same for Node.js.
//
// Usage: node page_facts.js FOLDER
#include <cstdio>
#include <string>

#include "lesson/edit.h"
#include "lesson/history.h"
#include "lesson/lesson.h"
#include "lesson/search_view.h"
#include "lesson/lessons.h"
#include "lesson/world_code.h"
#include "world/world.h"

namespace {

struct Name {
    const char* name;
    int value;
};

struct Group {
    const char* name;
    const Name* names;
    int count;
};

const Name FIELDS[] = {
    {"stepsTaken", FIELD_STEPS_TAKEN},
    {"routeReachable", FIELD_ROUTE_REACHABLE},
    {"routeSteps", FIELD_ROUTE_STEPS},
    {"routeCost", FIELD_ROUTE_COST},
    {"shortestReachable", FIELD_SHORTEST_REACHABLE},
    {"shortestSteps", FIELD_SHORTEST_STEPS},
    {"shortestCost", FIELD_SHORTEST_COST},
    {"replans", FIELD_REPLANS},
    {"lastStep", FIELD_LAST_STEP},
    {"seekerX", FIELD_SEEKER_X},
    {"seekerZ", FIELD_SEEKER_Z},
    {"targetX", FIELD_TARGET_X},
    {"targetZ", FIELD_TARGET_Z},
    {"fogOfWar", FIELD_FOG_OF_WAR},
    {"noRoute", FIELD_NO_ROUTE},
    {"walkCost", FIELD_WALK_COST},
};
static_assert(sizeof FIELDS / sizeof FIELDS[0] == FIELD_COUNT, "every field is named once");

const Name CELLS[] = {
    {"open", CELL_OPEN},
    {"fogged", CELL_FOGGED},
    {"closed", CELL_CLOSED},
    {"onRoute", CELL_ON_ROUTE},
};

const Name LAST_STEPS[] = {
    {"none", NO_STEP},
    {"kept", ROUTE_KEPT},
    {"crate", CRATE_ON_ROUTE},
    {"estimate", ESTIMATE_CHOSE_AGAIN},
};

const Name MENU[] = {
    {"resetPlayers", MENU_RESET_PLAYERS},
    {"resetTerrain", MENU_RESET_TERRAIN},
    {"fogOfWar", MENU_FOG_OF_WAR},
};

const Name REFRESH[] = {
    {"notAMenuChoice", REFRESH_NOT_A_MENU_CHOICE},
    {"worldStarted", REFRESH_WORLD_STARTED},
};

// The searches' read-outs (lesson/search_view.h).
const Name ESTIMATES[] = {
    {"program", ESTIMATE_PROGRAM},
    {"neverOver", ESTIMATE_NEVER_OVER},
    {"none", ESTIMATE_NONE},
};
static_assert(sizeof ESTIMATES / sizeof ESTIMATES[0] == ESTIMATE_COUNT, "every estimate is named once");

const Name SEARCH[] = {
    {"selections", SEARCH_SELECTIONS},
    {"reachable", SEARCH_REACHABLE},
    {"steps", SEARCH_STEPS},
    {"cost", SEARCH_COST},
    {"closed", SEARCH_CLOSED},
};
static_assert(sizeof SEARCH / sizeof SEARCH[0] == SEARCH_NUMBER_COUNT, "every search number is named once");

const Name SELECTION[] = {
    {"x", SELECTION_X},
    {"z", SELECTION_Z},
    {"g", SELECTION_G},
    {"h", SELECTION_H},
    {"f", SELECTION_F},
    {"parentX", SELECTION_PARENT_X},
    {"parentZ", SELECTION_PARENT_Z},
    {"ties", SELECTION_TIES},
    {"reached", SELECTION_REACHED},
};
static_assert(sizeof SELECTION / sizeof SELECTION[0] == SELECTION_FIELD_COUNT, "every selection field is named once");

const Name REACHED[] = {
    {"x", REACHED_X},
    {"z", REACHED_Z},
    {"g", REACHED_G},
    {"h", REACHED_H},
    {"f", REACHED_F},
    {"improved", REACHED_IMPROVED},
};
static_assert(sizeof REACHED / sizeof REACHED[0] == REACHED_FIELD_COUNT, "every reached field is named once");

const Name WATCH[] = {
    {"state", WATCH_STATE},
    {"g", WATCH_G},
    {"h", WATCH_H},
    {"f", WATCH_F},
    {"parentX", WATCH_PARENT_X},
    {"parentZ", WATCH_PARENT_Z},
    {"taken", WATCH_TAKEN},
    {"reachedNow", WATCH_REACHED_NOW},
};
static_assert(sizeof WATCH / sizeof WATCH[0] == WATCH_FIELD_COUNT, "every watch field is named once");

const Name WATCH_STATES[] = {
    {"notReached", WATCH_NOT_REACHED},
    {"open", WATCH_OPEN},
    {"closed", WATCH_CLOSED},
};

const Name NO_ROUTE[] = {
    {"found", NO_ROUTE_FOUND},
    {"targetShutIn", NO_ROUTE_TARGET_SHUT_IN},
    {"seekerShutIn", NO_ROUTE_SEEKER_SHUT_IN},
    {"cratesDivide", NO_ROUTE_CRATES_DIVIDE},
};

const Name EDITS[] = {
    {"placeCrate", EDIT_PLACE_CRATE},
    {"removeCrate", EDIT_REMOVE_CRATE},
    {"moveSeeker", EDIT_MOVE_SEEKER},
    {"moveTarget", EDIT_MOVE_TARGET},
    {"clearCrates", EDIT_CLEAR_CRATES},
    {"coverFog", EDIT_COVER_FOG},
};
static_assert(sizeof EDITS / sizeof EDITS[0] == EDIT_KIND_COUNT, "every edit is named once");

const Name EDIT_RESULTS[] = {
    {"done", EDIT_DONE},
    {"unchanged", EDIT_UNCHANGED},
    {"offGrid", EDIT_OFF_GRID},
    {"onPawn", EDIT_ON_PAWN},
    {"onCrate", EDIT_ON_CRATE},
};

const Name HISTORY[] = {
    {"back", HISTORY_BACK},
    {"forward", HISTORY_FORWARD},
};

const Name CODE_RESULTS[] = {
    {"opened", CODE_OPENED},
    {"empty", CODE_EMPTY},
    {"malformed", CODE_MALFORMED},
    {"damaged", CODE_DAMAGED},
    {"impossible", CODE_IMPOSSIBLE},
};

template <int N>
constexpr Group group(const char* name, const Name (&names)[N])
{
    return Group{name, names, N};
}

const Group GROUPS[] = {
    group("field", FIELDS), group("cell", CELLS), group("lastStep", LAST_STEPS),
    group("menu", MENU), group("refresh", REFRESH),
    group("estimate", ESTIMATES), group("search", SEARCH), group("selection", SELECTION),
    group("reached", REACHED), group("watch", WATCH), group("watchState", WATCH_STATES),
    group("noRoute", NO_ROUTE),
    group("edit", EDITS), group("editResult", EDIT_RESULTS), group("history", HISTORY),
    group("codeResult", CODE_RESULTS),
};

// TEXT as a JSON string, which is a JavaScript one too. Besides what JSON
// must escape, < > and & are, so that the facts stay whole when the page's
// scripts are inlined into its HTML.
std::string jsonString(const char* text)
{
    constexpr unsigned char FIRST_PRINTABLE = 0x20;
    constexpr int ESCAPE_SIZE = sizeof "\\u0000";
    std::string out = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        auto byte = static_cast<unsigned char>(*c);
        if (byte < FIRST_PRINTABLE || *c == '"' || *c == '\\' || *c == '<' || *c == '>' || *c == '&') {
            char escape[ESCAPE_SIZE];
            snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

// The lessons as an array of {id, name, watch, code}, each wrapped as the
// groups are.
std::string lessonsArray(const char* freeze, const char* close)
{
    std::string out = std::string(freeze) + "[";
    for (int i = 0; i < LESSON_COUNT; ++i) {
        const Lesson& l = LESSONS[i];
        out += std::string(i > 0 ? ", " : "") + freeze + "{\"id\": " + jsonString(l.id) +
               ", \"name\": " + jsonString(l.name) + ", \"watch\": " + jsonString(l.watch) +
               ", \"code\": " + jsonString(l.code) + "}" + close;
    }
    return out + "]" + close;
}

// The facts as one object; each object, the whole and the groups, is wrapped
// in FREEZE and its closing bracket, so that the script's copy is frozen
// through and the JSON's is plain.
std::string factsObject(const char* freeze, const char* close)
{
    std::string out = std::string(freeze) + "{\"grid\": " + std::to_string(GRID_SIZE);
    for (const Group& g : GROUPS) {
        out += std::string(", \"") + g.name + "\": " + freeze + "{";
        for (int i = 0; i < g.count; ++i)
            out += std::string(i > 0 ? ", " : "") + "\"" + g.names[i].name +
                   "\": " + std::to_string(g.names[i].value);
        out += std::string("}") + close;
    }
    out += ", \"lessons\": " + lessonsArray(freeze, close);
    return out + "}" + close;
}

bool writeFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        fprintf(stderr, "page_facts: cannot create %s\n", path.c_str());
        return false;
    }
    bool written = fputs(text.c_str(), f) >= 0;
    if (fclose(f) != 0 || !written) {
        fprintf(stderr, "page_facts: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: node page_facts.js FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    std::string script = "// Written by page_facts from the headers of src/lesson, src/path and src/world; do not edit.\n"
                         "'use strict';\nwindow.fogseek = window.fogseek || {};\nwindow.fogseek.facts = " +
                         factsObject("Object.freeze(", ")") + ";\n";
    bool ok = writeFile(folder + "/facts.js", script) &&
              writeFile(folder + "/facts.json", factsObject("", "") + "\n");
    return ok ? 0 : 1;
}
