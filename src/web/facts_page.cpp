// Writes the numbers the page and its tests share with the program, taken
// from the program's own headers at build time: the grid's size, the lesson's
// fields, cell bits, last-step reasons and refresh kinds, and the menu's
// values. FOLDER/facts.js is a classic script that sets fogseek.facts before
// the page's other scripts run; FOLDER/facts.json is the same for Node.js.
//
// Usage: node page_facts.js FOLDER
#include <cstdio>
#include <string>

#include "lesson/lesson.h"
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

template <int N>
constexpr Group group(const char* name, const Name (&names)[N])
{
    return Group{name, names, N};
}

const Group GROUPS[] = {
    group("field", FIELDS), group("cell", CELLS), group("lastStep", LAST_STEPS),
    group("menu", MENU), group("refresh", REFRESH),
};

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
    std::string script = "// Written by page_facts from src/lesson/lesson.h and src/world/world.h; do not edit.\n"
                         "'use strict';\nwindow.fogseek = window.fogseek || {};\nwindow.fogseek.facts = " +
                         factsObject("Object.freeze(", ")") + ";\n";
    bool ok = writeFile(folder + "/facts.js", script) &&
              writeFile(folder + "/facts.json", factsObject("", "") + "\n");
    return ok ? 0 : 1;
}
