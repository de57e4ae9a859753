// Reads window screenshots (8-bit binary PPM, as capture_window writes them)
// and answers the few questions the end-to-end tests ask of a
// picture, one line per call, so the scripts stay short.
//
//   e2e_pixels diff A B [X0 Y0 X1 Y1]...       pixels that differ, outside the given boxes
//   e2e_pixels count FILE R G B X0 Y0 X1 Y1    pixels of exactly R,G,B in [X0,X1) x [Y0,Y1)
//   e2e_pixels pawn FILE red|blue              "COUNT MEAN_X MEAN_Y" of that pawn's pixels
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// A box [x0,x1) x [y0,y1) left out of a comparison.
struct Box {
    int x0, y0, x1, y1;
};

constexpr int PPM_MAXVAL = 255;
constexpr int BOX_FIELDS = 4;

// Skips blanks and '#' comment lines between the header fields.
int readHeaderNumber(FILE* f)
{
    int c = fgetc(f);
    while (c == '#' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        if (c == '#')
            while (c != '\n' && c != EOF)
                c = fgetc(f);
        c = fgetc(f);
    }
    int value = 0;
    bool any = false;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        any = true;
        c = fgetc(f);
    }
    return any ? value : -1;
}

bool load(const char* path, Image* image)
{
    FILE* f = fopen(path, "rb");
    if (f == nullptr)
        return false;
    bool ok = fgetc(f) == 'P' && fgetc(f) == '6';
    if (ok) {
        image->width = readHeaderNumber(f);
        image->height = readHeaderNumber(f);
        // A 16-bit file would be read as garbage.
        ok = image->width > 0 && image->height > 0 && readHeaderNumber(f) == PPM_MAXVAL;
    }
    if (ok) {
        image->rgb.resize((size_t)image->width * image->height * 3);
        ok = fread(image->rgb.data(), 1, image->rgb.size(), f) == image->rgb.size();
    }
    fclose(f);
    return ok;
}

Image mustLoad(const char* path)
{
    Image image;
    if (!load(path, &image)) {
        fprintf(stderr, "e2e_pixels: %s is not a readable 8-bit binary PPM\n", path);
        exit(2);
    }
    return image;
}

const unsigned char* at(const Image& image, int x, int y)
{
    return &image.rgb[((size_t)y * image.width + x) * 3];
}

bool inside(const std::vector<Box>& boxes, int x, int y)
{
    for (const Box& b : boxes)
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1)
            return true;
    return false;
}

// A lit pawn keeps its two weak channels close to each other and far below
// its strong one; the greys of ground and boxes have no strong channel, and a
// tinted texture that has one leans to one of the weak channels.
constexpr int PAWN_CHANNEL_LEAD = 60;
constexpr int PAWN_WEAK_SPREAD = 24;

bool isPawn(const unsigned char* p, int strong, int weakA, int weakB)
{
    int lead = p[strong] - (p[weakA] > p[weakB] ? p[weakA] : p[weakB]);
    return lead > PAWN_CHANNEL_LEAD && std::abs(p[weakA] - p[weakB]) <= PAWN_WEAK_SPREAD;
}

int usage()
{
    fprintf(stderr, "usage: e2e_pixels diff A B [X0 Y0 X1 Y1]... | count FILE R G B X0 Y0 X1 Y1 |"
                    " pawn FILE red|blue\n");
    return 2;
}

int diff(int argc, char** argv)
{
    Image a = mustLoad(argv[2]);
    Image b = mustLoad(argv[3]);
    if (a.width != b.width || a.height != b.height) {
        fprintf(stderr, "e2e_pixels: %s and %s differ in size\n", argv[2], argv[3]);
        return 2;
    }
    std::vector<Box> masked;
    for (int i = 4; i + BOX_FIELDS <= argc; i += BOX_FIELDS)
        masked.push_back({atoi(argv[i]), atoi(argv[i + 1]), atoi(argv[i + 2]), atoi(argv[i + 3])});
    long changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            changed += !inside(masked, x, y) && memcmp(at(a, x, y), at(b, x, y), 3) != 0;
    printf("%ld\n", changed);
    return 0;
}

int count(char** argv)
{
    Image a = mustLoad(argv[2]);
    int colour[3] = {atoi(argv[3]), atoi(argv[4]), atoi(argv[5])};
    Box r = {atoi(argv[6]), atoi(argv[7]), atoi(argv[8]), atoi(argv[9])};
    if (r.x0 < 0 || r.y0 < 0 || r.x1 > a.width || r.y1 > a.height || r.x0 > r.x1 || r.y0 > r.y1) {
        fprintf(stderr, "e2e_pixels: region outside the %dx%d picture\n", a.width, a.height);
        return 2;
    }
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const unsigned char* p = at(a, x, y);
            n += p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
        }
    printf("%ld\n", n);
    return 0;
}

int pawn(char** argv)
{
    Image a = mustLoad(argv[2]);
    std::string which = argv[3];
    if (which != "red" && which != "blue")
        return usage();
    const int red = 0, green = 1, blue = 2;
    int strong = which == "red" ? red : blue;
    int otherWeak = which == "red" ? blue : red;
    long n = 0;
    double sumX = 0, sumY = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (isPawn(at(a, x, y), strong, green, otherWeak)) {
                ++n;
                sumX += x;
                sumY += y;
            }
    if (n == 0)
        printf("0 -1 -1\n");
    else
        printf("%ld %.1f %.1f\n", n, sumX / n, sumY / n);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "diff" && argc >= 4 && (argc - 4) % BOX_FIELDS == 0)
        return diff(argc, argv);
    if (command == "count" && argc == 10)
        return count(argv);
    if (command == "pawn" && argc == 4)
        return pawn(argv);
    return usage();
}
