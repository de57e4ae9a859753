// Paints the two textures fogseek reads at start, a stone floor slab
// ("ground.bmp") and a wooden crate face ("box.bmp"), and writes them as
// 24-bit BMP files into the current directory.
//
// Usage: make_assets [SIZE]   SIZE: edge length in pixels, a power of two
// from 64 to 1024 (default 64: the frame benchmark finds larger textures
// cost the software rasteriser time for no visible gain at this camera).
//
// Every picture is described in texture units (0..1 across the image) and
// supersampled, so the different sizes show the same picture at different
// sharpness; the noise is a seeded hash, so the bytes never change between runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int DEFAULT_SIZE = 64;
constexpr int MIN_SIZE = 64;
constexpr int MAX_SIZE = 1024;
// Samples per pixel along each axis: enough for about 1024 samples across
// the picture, which keeps the grooves and seams free of stair steps, and
// no more than 4, which the smallest sizes need and the largest can do
// without (a 1024 picture with 16 samples a pixel takes seconds).
constexpr int SAMPLES_ACROSS = 1024;
constexpr int MAX_SUPERSAMPLE = 4;

constexpr int BMP_FILE_HEADER_SIZE = 14;
constexpr int BMP_INFO_HEADER_SIZE = 40;
constexpr int BMP_BITS_PER_PIXEL = 24;
constexpr int BMP_BYTES_PER_PIXEL = 3;
constexpr int32_t BMP_PIXELS_PER_METRE = 2835;  // 72 dpi; nothing reads it

constexpr float PI = 3.14159265f;

struct Colour {
    float r, g, b;  // 0..1
};

struct Image {
    int size;
    std::vector<Colour> pixels;  // bottom row first, as the BMP stores them
};

// Texture units: u runs along the image's width (the texture's s), v up its
// height (t), both 0..1. v = 0 is the bottom row of the file, which OpenGL
// takes as t = 0.
using Painter = Colour (*)(float u, float v);

// ---------------------------------------------------------------- noise

uint32_t mixBits(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

float latticeValue(int x, int y, uint32_t seed)
{
    uint32_t h = mixBits((uint32_t)x * 0x8da6b343U ^ mixBits((uint32_t)y * 0xd8163841U ^ seed));
    return (float)(h >> 8) / (float)(1U << 24);
}

float smoothWeight(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

int wrapIndex(int i, int period)
{
    int m = i % period;
    return m < 0 ? m + period : m;
}

// Value noise in 0..1 on a lattice of periodU by periodV cells over the unit
// square. The lattice wraps, so the picture tiles: OpenGL's linear filter
// under GL_REPEAT blends the first and last texel of every row and column.
float valueNoise(float u, float v, int periodU, int periodV, uint32_t seed)
{
    float x = u * (float)periodU;
    float y = v * (float)periodV;
    float fx = std::floor(x);
    float fy = std::floor(y);
    int ix = (int)fx;
    int iy = (int)fy;
    float tx = smoothWeight(x - fx);
    float ty = smoothWeight(y - fy);
    int x0 = wrapIndex(ix, periodU), x1 = wrapIndex(ix + 1, periodU);
    int y0 = wrapIndex(iy, periodV), y1 = wrapIndex(iy + 1, periodV);
    float a = latticeValue(x0, y0, seed), b = latticeValue(x1, y0, seed);
    float c = latticeValue(x0, y1, seed), d = latticeValue(x1, y1, seed);
    float bottom = a + (b - a) * tx;
    float top = c + (d - c) * tx;
    return bottom + (top - bottom) * ty;
}

// Sum of octaves, each twice as fine and half as strong; 0..1 around 0.5.
float fractalNoise(float u, float v, int periodU, int periodV, int octaves, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * valueNoise(u, v, periodU << i, periodV << i, seed + (uint32_t)i * 101U);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// ---------------------------------------------------------------- helpers

float clamp01(float x)
{
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

float smoothStep(float edge0, float edge1, float x)
{
    return smoothWeight(clamp01((x - edge0) / (edge1 - edge0)));
}

Colour mix(Colour a, Colour b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, float k)
{
    return {c.r * k, c.g * k, c.b * k};
}

Colour rgb(int r, int g, int b)
{
    return {(float)r / 255.0f, (float)g / 255.0f, (float)b / 255.0f};
}

// ---------------------------------------------------------------- ground

// One stone slab per tile, its rounded edge sunk into a mortar groove that
// meets the neighbouring tile's groove, so the grid reads across the floor.
// The ground is drawn at 0.7 grey and darkens to black towards boxes, so the
// slab is kept light: a mid-light stone would turn muddy under that.
constexpr float GROUND_GROOVE = 0.035f;       // mortar width on each tile edge
constexpr float GROUND_CORNER_RADIUS = 0.06f;
constexpr float GROUND_BEVEL = 0.045f;        // sloped rim of the slab
constexpr float GROUND_EDGE_WOBBLE = 0.006f;  // hand-cut, not machined

float slabDistance(float u, float v)
{
    // Signed distance to a rounded square: negative on the stone.
    float inner = 0.5f - GROUND_GROOVE - GROUND_CORNER_RADIUS;
    float qx = std::fabs(u - 0.5f) - inner;
    float qy = std::fabs(v - 0.5f) - inner;
    float ox = qx > 0.0f ? qx : 0.0f;
    float oy = qy > 0.0f ? qy : 0.0f;
    float inside = qx > qy ? qx : qy;
    if (inside > 0.0f)
        inside = 0.0f;
    float wobble = (valueNoise(u, v, 12, 12, 7) - 0.5f) * 2.0f * GROUND_EDGE_WOBBLE;
    return std::sqrt(ox * ox + oy * oy) + inside - GROUND_CORNER_RADIUS + wobble;
}

// Sparse round pits, the holes of a weathered limestone: at most one per
// cell of a coarse grid, placed and sized by the hash, with a lit lower rim.
constexpr int GROUND_PIT_CELLS = 14;
constexpr float GROUND_PIT_CHANCE = 0.30f;
constexpr float GROUND_PIT_MIN_RADIUS = 0.004f;
constexpr float GROUND_PIT_MAX_RADIUS = 0.011f;

float pitShade(float u, float v)
{
    const float cell = 1.0f / (float)GROUND_PIT_CELLS;
    int cx = (int)(u * (float)GROUND_PIT_CELLS);
    int cy = (int)(v * (float)GROUND_PIT_CELLS);
    float shade = 1.0f;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int ix = wrapIndex(cx + dx, GROUND_PIT_CELLS);
            int iy = wrapIndex(cy + dy, GROUND_PIT_CELLS);
            if (latticeValue(ix, iy, 57) > GROUND_PIT_CHANCE)
                continue;
            float pu = ((float)(cx + dx) + 0.2f + 0.6f * latticeValue(ix, iy, 58)) * cell;
            float pv = ((float)(cy + dy) + 0.2f + 0.6f * latticeValue(ix, iy, 59)) * cell;
            float radius = GROUND_PIT_MIN_RADIUS +
                           (GROUND_PIT_MAX_RADIUS - GROUND_PIT_MIN_RADIUS) * latticeValue(ix, iy, 60);
            float du = u - pu, dv = v - pv;
            float r = std::sqrt(du * du + dv * dv);
            if (r > radius * 1.5f)
                continue;
            // The far wall of the hole faces the light and stays lighter.
            float rim = r > 0.0f ? (du + dv) / (r * std::sqrt(2.0f)) : 0.0f;
            float hole = 1.0f - smoothStep(radius * 0.6f, radius * 1.5f, r);
            float depth = 0.16f + 0.16f * latticeValue(ix, iy, 61);
            float here = 1.0f - hole * depth * (1.0f - 0.4f * rim);
            if (here < shade)
                shade = here;
        }
    }
    return shade;
}

Colour paintGround(float u, float v)
{
    const Colour stone = rgb(196, 188, 172);
    const Colour stoneDark = rgb(160, 150, 134);
    const Colour mortar = rgb(92, 86, 78);

    float dist = slabDistance(u, v);

    if (dist > 0.0f) {
        float grit = valueNoise(u, v, 64, 64, 11);
        // Darkest in the middle of the groove, where the two slabs' shadows meet.
        float depth = 0.85f + 0.15f * smoothStep(0.0f, GROUND_GROOVE, dist);
        return scale(mortar, (0.88f + 0.24f * grit) / depth);
    }

    float broad = fractalNoise(u, v, 3, 3, 3, 21);
    float mottle = fractalNoise(u, v, 8, 8, 3, 33);
    float grain = valueNoise(u, v, 96, 96, 45);
    Colour c = mix(stone, stoneDark, smoothStep(0.35f, 0.75f, broad) * 0.7f);
    c = scale(c, 0.92f + 0.16f * mottle + 0.06f * (grain - 0.5f));

    c = scale(c, pitShade(u, v));

    // A fine hairline crack across one corner of the slab.
    float crackPath = fractalNoise(u, v, 4, 4, 2, 71);
    float crackLine = 1.0f - smoothStep(0.004f, 0.012f, std::fabs(crackPath - 0.5f));
    float crackMask = smoothStep(0.55f, 0.70f, u) * smoothStep(0.50f, 0.30f, v);
    c = scale(c, 1.0f - 0.28f * crackLine * crackMask);

    // The rim slopes down into the groove. Light comes from the tile's
    // origin corner (u = v = 0), the side from which the boxes are lit too,
    // so the near rims catch it and the far rims fall into shade.
    if (dist > -GROUND_BEVEL) {
        const float step = 0.002f;
        float gu = slabDistance(u + step, v) - slabDistance(u - step, v);
        float gv = slabDistance(u, v + step) - slabDistance(u, v - step);
        float len = std::sqrt(gu * gu + gv * gv);
        if (len > 0.0f) {
            float facing = -(gu + gv) / (len * std::sqrt(2.0f));
            float slope = smoothStep(-GROUND_BEVEL, 0.0f, dist);
            c = scale(c, 1.0f + 0.30f * facing * slope - 0.08f * slope);
        }
    }
    return c;
}

// ---------------------------------------------------------------- box

// A crate face: a mitred frame, planks inside it and a brace along the
// diagonal from (0,0) to (1,1). Every feature is symmetric about that
// diagonal (swapping u and v gives the same picture). This matters on the
// crate's +X side: the strip that draws it lays two extra triangles over
// half of that side with u and v exchanged, and they win the depth test
// there, so only a picture that survives the exchange shows one face.
// The planks therefore run parallel to the brace.
constexpr float BOX_FRAME = 0.14f;       // frame board width
constexpr float BOX_SEAM = 0.010f;       // gap between two boards
constexpr float BOX_BRACE_HALF = 0.075f; // half the brace's width
constexpr int BOX_PLANKS = 5;            // planks across the inner panel
constexpr float BOX_NAIL_RADIUS = 0.018f;

// Wood grain for a board: "along" runs with the fibres, "across" over them.
// The rings are stretched lines whose spacing wanders with low noise.
Colour woodGrain(float along, float across, Colour light, Colour dark, uint32_t seed)
{
    float warp = fractalNoise(along * 0.5f, across, 2, 3, 2, seed);
    float rings = 0.5f + 0.5f * std::sin(2.0f * PI * (across * 9.0f + warp * 2.5f));
    float streak = valueNoise(along * 0.25f, across, 3, 48, seed + 7);
    float t = 0.55f * rings * rings + 0.45f * streak;
    Colour c = mix(light, dark, t);
    float fleck = valueNoise(along, across, 64, 64, seed + 13);
    return scale(c, 0.96f + 0.08f * fleck);
}

// Shade of a seam: 1 on the board, falling to dark in the gap.
float seamShade(float distance)
{
    return 0.35f + 0.65f * smoothStep(0.0f, BOX_SEAM, distance);
}

float nailShade(float u, float v, float cu, float cv)
{
    float du = u - cu, dv = v - cv;
    float r = std::sqrt(du * du + dv * dv);
    if (r > BOX_NAIL_RADIUS * 1.6f)
        return 1.0f;
    if (r > BOX_NAIL_RADIUS)
        return 0.78f + 0.22f * smoothStep(BOX_NAIL_RADIUS, BOX_NAIL_RADIUS * 1.6f, r);  // dent
    // Light from the origin corner: a highlight on that side of the head.
    float lit = -(du + dv) / (BOX_NAIL_RADIUS * 1.5f);
    return 0.55f + 0.25f * lit;
}

Colour paintBox(float u, float v)
{
    const Colour frameLight = rgb(196, 142, 84);
    const Colour frameDark = rgb(150, 100, 54);
    const Colour plankLight = rgb(224, 178, 118);
    const Colour plankDark = rgb(184, 136, 82);
    const Colour braceLight = rgb(200, 140, 80);
    const Colour braceDark = rgb(150, 96, 50);
    const Colour nail = rgb(150, 150, 156);

    float edgeLeft = u, edgeRight = 1.0f - u, edgeBottom = v, edgeTop = 1.0f - v;
    float nearestU = edgeLeft < edgeRight ? edgeLeft : edgeRight;
    float nearestV = edgeBottom < edgeTop ? edgeBottom : edgeTop;
    float edge = nearestU < nearestV ? nearestU : nearestV;
    Colour c;

    if (edge < BOX_FRAME) {
        // Frame: the board of the nearest edge; grain runs along that edge.
        // The bottom and left boards, and the top and right ones, share a
        // seed so that the u/v exchange maps each board onto its twin.
        bool horizontal = nearestV <= nearestU;
        float along = horizontal ? u : v;
        float across = horizontal ? v : u;
        bool low = horizontal ? edgeBottom < edgeTop : edgeLeft < edgeRight;
        c = woodGrain(along, across, frameLight, frameDark, low ? 101U : 202U);
        float mitre = std::fabs(nearestU - nearestV) / std::sqrt(2.0f);
        float inner = BOX_FRAME - edge;
        c = scale(c, seamShade(mitre) * seamShade(inner));
        // The outer rim is worn lighter where hands and floors rub it.
        c = scale(c, 1.0f + 0.10f * (1.0f - smoothStep(0.0f, 0.02f, edge)));
        // Nails: one in each corner and one where the brace meets the frame.
        float mid = BOX_FRAME * 0.5f;
        float nails = nailShade(u, v, mid, mid) * nailShade(u, v, 1.0f - mid, 1.0f - mid) *
                      nailShade(u, v, mid, 1.0f - mid) * nailShade(u, v, 1.0f - mid, mid);
        if (nails < 0.7f)
            c = mix(nail, c, 0.2f);
        c = scale(c, nails < 0.7f ? nails + 0.35f : nails);
        return c;
    }

    // Distance from the brace's centre line u = v, and position along it.
    float offBrace = (u - v) / std::sqrt(2.0f);
    float alongBrace = (u + v) / std::sqrt(2.0f);
    float offAbs = std::fabs(offBrace);
    // The frame's inner rim casts a thin shadow onto the recessed panel.
    float rimShadow = 0.80f + 0.20f * smoothStep(0.0f, 0.03f, edge - BOX_FRAME);

    if (offAbs < BOX_BRACE_HALF) {
        c = woodGrain(alongBrace, offAbs, braceLight, braceDark, 303U);
        c = scale(c, seamShade(BOX_BRACE_HALF - offAbs));
        return scale(c, rimShadow);
    }

    // Planks parallel to the brace, laid out from it outwards so that the two
    // halves mirror each other; the brace casts a shadow on both sides.
    float panelHalf = (1.0f - 2.0f * BOX_FRAME) / std::sqrt(2.0f);
    float plankWidth = (panelHalf * 2.0f - 2.0f * BOX_BRACE_HALF) / (float)BOX_PLANKS;
    float out = offAbs - BOX_BRACE_HALF;
    int plank = (int)(out / plankWidth);
    float inPlank = out - (float)plank * plankWidth;
    float toSeam = inPlank < plankWidth - inPlank ? inPlank : plankWidth - inPlank;
    c = woodGrain(alongBrace + 0.37f * (float)plank, inPlank / plankWidth * 0.25f,
                  plankLight, plankDark, 400U + (uint32_t)plank);
    c = scale(c, 0.94f + 0.06f * latticeValue(plank, 0, 500U));
    float braceShadow = 0.68f + 0.32f * smoothStep(0.0f, 0.045f, out);
    c = scale(c, seamShade(toSeam) * braceShadow * rimShadow);
    return c;
}

// ---------------------------------------------------------------- output

// With mirrorDiagonal only the half on and below the diagonal is painted
// and copied across it, so the exchange of u and v gives the very same
// texels, not texels that differ by rounding.
Image render(int size, Painter painter, bool mirrorDiagonal)
{
    Image image{size, std::vector<Colour>((size_t)size * (size_t)size)};
    const int supersample = std::min(std::max(SAMPLES_ACROSS / size, 1), MAX_SUPERSAMPLE);
    const float sampleStep = 1.0f / (float)(size * supersample);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (mirrorDiagonal && y > x) {
                image.pixels[(size_t)y * (size_t)size + (size_t)x] =
                    image.pixels[(size_t)x * (size_t)size + (size_t)y];
                continue;
            }
            Colour sum{0.0f, 0.0f, 0.0f};
            for (int sy = 0; sy < supersample; ++sy) {
                for (int sx = 0; sx < supersample; ++sx) {
                    float u = ((float)(x * supersample + sx) + 0.5f) * sampleStep;
                    float v = ((float)(y * supersample + sy) + 0.5f) * sampleStep;
                    Colour c = painter(u, v);
                    sum.r += c.r;
                    sum.g += c.g;
                    sum.b += c.b;
                }
            }
            image.pixels[(size_t)y * (size_t)size + (size_t)x] =
                scale(sum, 1.0f / (float)(supersample * supersample));
        }
    }
    return image;
}

void putLittle16(std::vector<unsigned char>& out, uint32_t value)
{
    out.push_back((unsigned char)(value & 0xFF));
    out.push_back((unsigned char)((value >> 8) & 0xFF));
}

void putLittle32(std::vector<unsigned char>& out, uint32_t value)
{
    putLittle16(out, value & 0xFFFF);
    putLittle16(out, value >> 16);
}

unsigned char toByte(float channel)
{
    return (unsigned char)std::lround(clamp01(channel) * 255.0f);
}

// The sizes are powers of two of at least 64, so every row is a multiple of
// 4 bytes and carries no padding: the pixel bytes are exactly size*size*3.
std::vector<unsigned char> encodeBmp(const Image& image)
{
    const uint32_t pixelBytes = (uint32_t)image.size * (uint32_t)image.size * BMP_BYTES_PER_PIXEL;
    const uint32_t headerBytes = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE;
    std::vector<unsigned char> out;
    out.reserve(headerBytes + pixelBytes);

    out.push_back('B');
    out.push_back('M');
    putLittle32(out, headerBytes + pixelBytes);  // bfSize
    putLittle16(out, 0);                         // bfReserved1
    putLittle16(out, 0);                         // bfReserved2
    putLittle32(out, headerBytes);               // bfOffBits

    putLittle32(out, BMP_INFO_HEADER_SIZE);      // biSize
    putLittle32(out, (uint32_t)image.size);      // biWidth
    putLittle32(out, (uint32_t)image.size);      // biHeight > 0: bottom row first
    putLittle16(out, 1);                         // biPlanes
    putLittle16(out, BMP_BITS_PER_PIXEL);        // biBitCount
    putLittle32(out, 0);                         // biCompression: none
    putLittle32(out, pixelBytes);                // biSizeImage
    putLittle32(out, BMP_PIXELS_PER_METRE);      // biXPelsPerMeter
    putLittle32(out, BMP_PIXELS_PER_METRE);      // biYPelsPerMeter
    putLittle32(out, 0);                         // biClrUsed
    putLittle32(out, 0);                         // biClrImportant

    for (const Colour& c : image.pixels) {
        out.push_back(toByte(c.b));
        out.push_back(toByte(c.g));
        out.push_back(toByte(c.r));
    }
    return out;
}

bool writeFile(const char* name, const std::vector<unsigned char>& bytes)
{
    FILE* file = std::fopen(name, "wb");
    if (!file) {
        std::fprintf(stderr, "make_assets: cannot create %s\n", name);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "make_assets: cannot write %s\n", name);
        return false;
    }
    return true;
}

// Accepts only plain decimal digits, so "128x" or "+128" are refused rather
// than half-read.
int parseSize(const char* text)
{
    if (std::strlen(text) == 0 || std::strlen(text) > 4)
        return 0;
    int value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + (*p - '0');
    }
    bool powerOfTwo = value > 0 && (value & (value - 1)) == 0;
    return powerOfTwo && value >= MIN_SIZE && value <= MAX_SIZE ? value : 0;
}

struct Asset {
    const char* fileName;
    Painter painter;
    bool mirrorDiagonal;
};

const Asset ASSETS[] = {
    {"ground.bmp", paintGround, false},
    {"box.bmp", paintBox, true},
};

}  // namespace

int main(int argc, char** argv)
{
    int size = DEFAULT_SIZE;
    if (argc > 2 || (argc == 2 && (size = parseSize(argv[1])) == 0)) {
        std::fprintf(stderr,
                     "usage: make_assets [SIZE]\n"
                     "  writes ground.bmp and box.bmp into the current directory;\n"
                     "  SIZE is the edge in pixels, a power of two from %d to %d (default %d)\n",
                     MIN_SIZE, MAX_SIZE, DEFAULT_SIZE);
        return 2;
    }
    for (const Asset& asset : ASSETS) {
        if (!writeFile(asset.fileName, encodeBmp(render(size, asset.painter, asset.mirrorDiagonal))))
            return 1;
    }
    return 0;
}
