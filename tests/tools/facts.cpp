// Writes the facts about the program's window that the scripts and tests
// drive it by, taken from the program's own headers at build time: the
// title, the size and place, the clear colour and the menu's entries in
// their order. FOLDER/facts.sh is for bash (source it), FOLDER/facts.json
// for everything else. A change to the window or the menu is then one edit
// in src/app/window.h.
//
// Usage: fogseek_facts FOLDER
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/window.h"

namespace {

constexpr int COLOUR_CHANNELS = 3;
constexpr double BYTE_MAX = 255.0;

// A channel of the clear colour as an 8-bit framebuffer reads it back.
int channelByte(float c)
{
    return static_cast<int>(std::lround(c * BYTE_MAX));
}

std::string shellQuoted(const char* text)
{
    std::string out = "'";
    for (const char* p = text; *p != '\0'; ++p)
        out += *p == '\'' ? std::string("'\\''") : std::string(1, *p);
    return out + "'";
}

std::string jsonQuoted(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += *p;
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += *p;
        }
    }
    return out + "\"";
}

// "Fog Of War" gives FOG_OF_WAR: the shell name of an entry's position.
std::string shellName(const char* label)
{
    std::string out;
    for (const char* p = label; *p != '\0'; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p))
                   ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p)))
                   : '_';
    return out;
}

bool writeShell(FILE* f)
{
    fprintf(f, "# Written by fogseek_facts from src/app/window.h; do not edit.\n");
    fprintf(f, "FOGSEEK_TITLE=%s\n", shellQuoted(WINDOW_TITLE).c_str());
    fprintf(f, "FOGSEEK_WINDOW_X=%d\nFOGSEEK_WINDOW_Y=%d\n", WINDOW_X, WINDOW_Y);
    fprintf(f, "FOGSEEK_WINDOW_WIDTH=%d\nFOGSEEK_WINDOW_HEIGHT=%d\n", WINDOW_WIDTH, WINDOW_HEIGHT);
    fprintf(f, "FOGSEEK_CLEAR_RGB=(");
    for (int i = 0; i < COLOUR_CHANNELS; ++i)
        fprintf(f, "%s%d", i > 0 ? " " : "", channelByte(CLEAR_COLOUR[i]));
    fprintf(f, ")\nFOGSEEK_MENU_LABELS=(");
    int position = 0;
    for (const MenuEntry& e : MENU_ENTRIES)
        fprintf(f, "%s%s", position++ > 0 ? " " : "", shellQuoted(e.label).c_str());
    fprintf(f, ")\nFOGSEEK_MENU_ENTRIES=%d\n", position);
    position = 0;
    for (const MenuEntry& e : MENU_ENTRIES)
        fprintf(f, "FOGSEEK_MENU_%s=%d\n", shellName(e.label).c_str(), position++);
    return ferror(f) == 0;
}

bool writeJson(FILE* f)
{
    fprintf(f, "{\n  \"title\": %s,\n", jsonQuoted(WINDOW_TITLE).c_str());
    fprintf(f, "  \"window\": {\"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d},\n", WINDOW_X,
            WINDOW_Y, WINDOW_WIDTH, WINDOW_HEIGHT);
    fprintf(f, "  \"clearRgb\": [%d, %d, %d],\n", channelByte(CLEAR_COLOUR[0]),
            channelByte(CLEAR_COLOUR[1]), channelByte(CLEAR_COLOUR[2]));
    fprintf(f, "  \"menu\": [");
    int position = 0;
    for (const MenuEntry& e : MENU_ENTRIES)
        fprintf(f, "%s\n    {\"label\": %s, \"value\": %d}", position++ > 0 ? "," : "",
                jsonQuoted(e.label).c_str(), e.value);
    fprintf(f, "\n  ]\n}\n");
    return ferror(f) == 0;
}

bool writeFile(const std::string& path, bool (*write)(FILE*))
{
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) {
        fprintf(stderr, "fogseek_facts: cannot create %s\n", path.c_str());
        return false;
    }
    bool written = write(f);
    if (fclose(f) != 0 || !written) {
        fprintf(stderr, "fogseek_facts: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fogseek_facts FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    bool ok = writeFile(folder + "/facts.sh", writeShell) && writeFile(folder + "/facts.json", writeJson);
    return ok ? 0 : 1;
}
