// What one frame draws: the tiles, boxes and pawns read back through feedback
// mode and mapped to scene coordinates, the camera's view of known vertices,
// and the pixels a person sees over hidden and visible cells.
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gl_support.h"
#include "world/world.h"

namespace {

constexpr double SCENE_EPS = 1e-3;
constexpr double WINDOW_EPS = 0.01;
constexpr float COLOUR_EPS = 1e-3f;

const GLfloat GROUND_GREY[4] = {0.7f, 0.7f, 0.7f, 0.7f};
const GLfloat GROUND_DARK[4] = {0.0f, 0.0f, 0.0f, 0.0f};
const GLfloat BOX_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat BOX_GREY[4] = {0.5f, 0.5f, 0.5f, 1.0f};

constexpr float PAWN_BASE = 0.2f;
constexpr float PAWN_APEX = 1.2f;
constexpr int TILE_TRIANGLES = 2;
constexpr int BOX_TRIANGLES = 14;

using CellKey = std::pair<int, int>;

// A tile's corners 0..3 are (x, z), (x, z+1), (x+1, z), (x+1, z+1); its strip
// comes back as two triangles, the odd one with its first two corners swapped.
const int STRIP_CORNERS[TILE_TRIANGLES][3] = {{0, 1, 2}, {2, 1, 3}};

bool isWhole(double v)
{
    return std::fabs(v - std::round(v)) < SCENE_EPS;
}

bool onLattice(const FeedbackVertex& v)
{
    return isWhole(v.scene.x) && isWhole(v.scene.y) && isWhole(v.scene.z);
}

bool sameColour(const GLfloat* got, const GLfloat* expected)
{
    for (int i = 0; i < 4; ++i)
        if (std::fabs(got[i] - expected[i]) > COLOUR_EPS)
            return false;
    return true;
}

std::string colourText(const GLfloat* c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
           std::to_string(c[2]) + ", " + std::to_string(c[3]) + ")";
}

std::string cellText(CellKey c)
{
    return "(" + std::to_string(c.first) + ", " + std::to_string(c.second) + ")";
}

// A frame sorted by what drew each triangle. Tiles and boxes have every
// vertex on the integer lattice, tiles all at height 0; no pawn vertex is on
// it, since the pawn's base is lifted to 0.2.
struct SortedFrame {
    std::map<CellKey, std::vector<Triangle>> tiles;
    std::map<CellKey, std::vector<Triangle>> boxes;
    std::vector<Triangle> pawns;
    bool passesInOrder = true;  // ground, then boxes, then pawns
};

enum Pass { GROUND_PASS, BOX_PASS, PAWN_PASS };

struct Bounds {
    double minX, maxX, minZ, maxZ;
};

Bounds boundsOf(const Triangle& t)
{
    Bounds b{t.v[0].scene.x, t.v[0].scene.x, t.v[0].scene.z, t.v[0].scene.z};
    for (const FeedbackVertex& v : t.v) {
        b.minX = std::fmin(b.minX, v.scene.x);
        b.maxX = std::fmax(b.maxX, v.scene.x);
        b.minZ = std::fmin(b.minZ, v.scene.z);
        b.maxZ = std::fmax(b.maxZ, v.scene.z);
    }
    return b;
}

Bounds merge(Bounds a, Bounds b)
{
    return {std::fmin(a.minX, b.minX), std::fmax(a.maxX, b.maxX), std::fmin(a.minZ, b.minZ),
            std::fmax(a.maxZ, b.maxZ)};
}

bool withinOneCell(Bounds b)
{
    return b.maxX - b.minX < 1 + SCENE_EPS && b.maxZ - b.minZ < 1 + SCENE_EPS;
}

CellKey cellOf(Bounds b)
{
    return {(int)std::lround(b.minX), (int)std::lround(b.minZ)};
}

// A single triangle of a box's +X side says nothing about which cell it
// belongs to, so a box is the run of consecutive box triangles that fits in
// one cell: the next box always starts outside it, being drawn in another cell.
void addBoxTriangles(const std::vector<Triangle>& run, SortedFrame* sorted)
{
    size_t start = 0;
    while (start < run.size()) {
        Bounds cube = boundsOf(run[start]);
        size_t end = start + 1;
        while (end < run.size() && withinOneCell(merge(cube, boundsOf(run[end])))) {
            cube = merge(cube, boundsOf(run[end]));
            ++end;
        }
        std::vector<Triangle>& box = sorted->boxes[cellOf(cube)];
        box.insert(box.end(), run.begin() + start, run.begin() + end);
        start = end;
    }
}

SortedFrame sortFrame(const Frame& frame)
{
    SortedFrame sorted;
    std::vector<Triangle> boxTriangles;
    Pass last = GROUND_PASS;
    for (const Triangle& t : frame.triangles) {
        bool lattice = true, flat = true;
        for (const FeedbackVertex& v : t.v) {
            lattice = lattice && onLattice(v);
            flat = flat && std::fabs(v.scene.y) < SCENE_EPS;
        }
        Pass pass = !lattice ? PAWN_PASS : flat ? GROUND_PASS : BOX_PASS;
        if (pass < last)
            sorted.passesInOrder = false;
        last = pass;
        if (pass == GROUND_PASS)
            sorted.tiles[cellOf(boundsOf(t))].push_back(t);
        else if (pass == BOX_PASS)
            boxTriangles.push_back(t);
        else
            sorted.pawns.push_back(t);
    }
    addBoxTriangles(boxTriangles, &sorted);
    return sorted;
}

Frame captureWholeWorld()
{
    useWholeWorldProjection();
    Frame frame = captureFeedback();
    EXPECT_EQ(frame.swaps, 1);
    EXPECT_EQ(frame.otherPolygons, 0) << "nothing may be clipped in the widened view";
    EXPECT_EQ(frame.otherTokens, 0);
    return frame;
}

struct CornerKey {
    CellKey tile;
    int corner;  // 0..3: (x, z), (x, z+1), (x+1, z), (x+1, z+1)
    bool operator<(const CornerKey& o) const
    {
        return tile != o.tile ? tile < o.tile : corner < o.corner;
    }
};

// The tile corners a box at (bx, bz) darkens: the three tiles that meet at
// its origin corner. Its own tile keeps that corner grey.
std::vector<CornerKey> cornersDarkenedBy(CellKey box)
{
    int bx = box.first, bz = box.second;
    return {{{bx, bz - 1}, 1}, {{bx - 1, bz}, 2}, {{bx - 1, bz - 1}, 3}};
}

void setOpenTerrain()
{
    for (auto& column : world.walkable)
        for (bool& open : column)
            open = true;
}

// Every drawn tile: two triangles in strip order, the texture spanning it
// once, and each corner grey unless it lies on the far edge or is listed as
// darkened.
void expectTiles(const SortedFrame& sorted, const std::set<CornerKey>& darkened)
{
    for (const auto& [cell, triangles] : sorted.tiles) {
        SCOPED_TRACE("tile " + cellText(cell));
        ASSERT_EQ((int)triangles.size(), TILE_TRIANGLES);
        for (int t = 0; t < TILE_TRIANGLES; ++t) {
            for (int k = 0; k < 3; ++k) {
                const FeedbackVertex& v = triangles[t].v[k];
                int dx = (int)std::lround(v.scene.x) - cell.first;
                int dz = (int)std::lround(v.scene.z) - cell.second;
                int corner = dx * 2 + dz;
                EXPECT_EQ(corner, STRIP_CORNERS[t][k]) << "triangle " << t << " vertex " << k;
                EXPECT_NEAR(v.tex[0], dx, COLOUR_EPS) << "s at corner " << corner;
                EXPECT_NEAR(v.tex[1], dz, COLOUR_EPS) << "t at corner " << corner;
                int px = cell.first + dx, pz = cell.second + dz;
                bool dark = px == GRID_SIZE || pz == GRID_SIZE || darkened.count({cell, corner});
                const GLfloat* expected = dark ? GROUND_DARK : GROUND_GREY;
                EXPECT_TRUE(sameColour(v.colour, expected))
                    << "corner " << corner << " at (" << px << ", " << pz << ") is "
                    << colourText(v.colour) << ", expected " << colourText(expected);
            }
        }
    }
}

struct StripVertex {
    int dx, y, dz;
    GLfloat s, t;
    const GLfloat* colour;
};

// The box's sixteen vertices: top, side facing -Z, side facing +Z, side facing +X.
const StripVertex BOX_STRIP[] = {
    {0, 1, 0, 0, 0, BOX_WHITE}, {0, 1, 1, 0, 1, BOX_GREY},  {1, 1, 0, 1, 0, BOX_GREY},
    {1, 1, 1, 1, 1, BOX_WHITE}, {0, 0, 0, 0, 0, BOX_WHITE}, {0, 1, 0, 0, 1, BOX_WHITE},
    {1, 0, 0, 1, 0, BOX_GREY},  {1, 1, 0, 1, 1, BOX_GREY},  {0, 0, 1, 0, 0, BOX_GREY},
    {0, 1, 1, 0, 1, BOX_GREY},  {1, 0, 1, 1, 0, BOX_GREY},  {1, 1, 1, 1, 1, BOX_GREY},
    {1, 0, 0, 0, 0, BOX_GREY},  {1, 0, 1, 0, 1, BOX_GREY},  {1, 1, 0, 1, 0, BOX_GREY},
    {1, 1, 1, 1, 1, BOX_GREY},
};

void expectBox(CellKey cell, const std::vector<Triangle>& triangles)
{
    SCOPED_TRACE("box " + cellText(cell));
    ASSERT_EQ((int)triangles.size(), BOX_TRIANGLES);
    for (int t = 0; t < BOX_TRIANGLES; ++t) {
        // Strip triangle t is vertices t, t+1, t+2; odd ones come back with
        // the first two swapped.
        const int order[3] = {t % 2 ? t + 1 : t, t % 2 ? t : t + 1, t + 2};
        for (int k = 0; k < 3; ++k) {
            const StripVertex& e = BOX_STRIP[order[k]];
            const FeedbackVertex& v = triangles[t].v[k];
            SCOPED_TRACE("triangle " + std::to_string(t) + ", strip vertex " +
                         std::to_string(order[k] + 1));
            EXPECT_NEAR(v.scene.x, cell.first + e.dx, SCENE_EPS);
            EXPECT_NEAR(v.scene.y, e.y, SCENE_EPS);
            EXPECT_NEAR(v.scene.z, cell.second + e.dz, SCENE_EPS);
            EXPECT_NEAR(v.tex[0], e.s, COLOUR_EPS);
            EXPECT_NEAR(v.tex[1], e.t, COLOUR_EPS);
            EXPECT_TRUE(sameColour(v.colour, e.colour)) << colourText(v.colour);
        }
    }
}

bool inPawnColumn(const Triangle& t, Cell c)
{
    for (const FeedbackVertex& v : t.v) {
        if (v.scene.x < c.x - SCENE_EPS || v.scene.x > c.x + 1 + SCENE_EPS ||
            v.scene.z < c.z - SCENE_EPS || v.scene.z > c.z + 1 + SCENE_EPS ||
            v.scene.y < PAWN_BASE - SCENE_EPS || v.scene.y > PAWN_APEX + SCENE_EPS)
            return false;
    }
    return true;
}

// Both pawns drawn, the target first, each over its own cell, each showing
// its hue on the faces the light does not wash out; nothing else in the pass.
void expectPawns(const SortedFrame& sorted)
{
    ASSERT_FALSE(sorted.pawns.empty());
    EXPECT_TRUE(inPawnColumn(sorted.pawns.front(), world.target)) << "the target comes first";
    int target = 0, seeker = 0;
    bool reddish = false, bluish = false;
    for (const Triangle& t : sorted.pawns) {
        bool isTarget = inPawnColumn(t, world.target);
        bool isSeeker = inPawnColumn(t, world.seeker);
        target += isTarget;
        seeker += isSeeker;
        for (const FeedbackVertex& v : t.v) {
            reddish = reddish || (isTarget && v.colour[0] > v.colour[2] + 0.3f);
            bluish = bluish || (isSeeker && v.colour[2] > v.colour[0] + 0.3f);
        }
    }
    EXPECT_GT(target, 0);
    EXPECT_GT(seeker, 0);
    EXPECT_EQ(target + seeker, (int)sorted.pawns.size()) << "pawn geometry outside both cells";
    EXPECT_TRUE(reddish) << "no red on the target";
    EXPECT_TRUE(bluish) << "no blue on the seeker";
}

std::set<CellKey> keysOf(const std::map<CellKey, std::vector<Triangle>>& m)
{
    std::set<CellKey> keys;
    for (const auto& entry : m)
        keys.insert(entry.first);
    return keys;
}

std::set<CellKey> allCells()
{
    std::set<CellKey> cells;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            cells.insert({x, z});
    return cells;
}

TEST_F(GlTest, TerrainWithoutBoxesDrawsEveryTileDarkOnlyAtTheFarEdges)
{
    setOpenTerrain();
    world.seeker = {10, 10};
    world.target = {4, 15};
    SortedFrame sorted = sortFrame(captureWholeWorld());

    EXPECT_TRUE(sorted.passesInOrder);
    EXPECT_EQ(keysOf(sorted.tiles), allCells());
    EXPECT_TRUE(sorted.boxes.empty());
    expectTiles(sorted, {});
    expectPawns(sorted);
}

TEST_F(GlTest, SingleBoxDarkensTheThreeTilesAtItsOriginCorner)
{
    const CellKey box{8, 12};
    setOpenTerrain();
    world.walkable[box.first][box.second] = false;
    world.seeker = {3, 3};
    world.target = {15, 6};
    SortedFrame sorted = sortFrame(captureWholeWorld());

    EXPECT_TRUE(sorted.passesInOrder);
    EXPECT_EQ(keysOf(sorted.tiles), allCells()) << "a box's own tile lies under it";
    ASSERT_EQ(keysOf(sorted.boxes), std::set<CellKey>{box});
    std::vector<CornerKey> dark = cornersDarkenedBy(box);
    expectTiles(sorted, std::set<CornerKey>(dark.begin(), dark.end()));
    expectBox(box, sorted.boxes.at(box));
    expectPawns(sorted);
}

struct FogCase {
    const char* label;
    bool fogOfWar;
    bool onlyRevealedDrawn;
};

// One box inside the revealed block, one just beyond its +X side and one far
// away; the target stands on a hidden cell.
const CellKey FOG_BOXES[] = {{11, 11}, {12, 10}, {15, 16}};
const Cell FOG_SEEKER = {10, 10};
const Cell FOG_TARGET = {3, 4};

struct FogTest : GlTest, ::testing::WithParamInterface<FogCase> {};

TEST_P(FogTest, DrawsTheRevealedBlockOrEverything)
{
    const FogCase& c = GetParam();
    setOpenTerrain();
    for (CellKey b : FOG_BOXES)
        world.walkable[b.first][b.second] = false;
    std::set<CellKey> revealed;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            bool inBlock = std::abs(x - FOG_SEEKER.x) <= 1 && std::abs(z - FOG_SEEKER.z) <= 1;
            world.fogged[x][z] = !inBlock;
            if (inBlock)
                revealed.insert({x, z});
        }
    world.fogOfWar = c.fogOfWar;
    world.seeker = FOG_SEEKER;
    world.target = FOG_TARGET;
    SortedFrame sorted = sortFrame(captureWholeWorld());

    std::set<CellKey> tiles = c.onlyRevealedDrawn ? revealed : allCells();
    std::set<CellKey> boxes;
    std::set<CornerKey> dark;
    for (CellKey b : FOG_BOXES) {
        if (tiles.count(b))
            boxes.insert(b);
        // The shade reads the true terrain, so a hidden box still darkens
        // the visible tiles that touch it: (12, 10) darkens tile (11, 10).
        for (const CornerKey& k : cornersDarkenedBy(b))
            dark.insert(k);
    }
    EXPECT_TRUE(sorted.passesInOrder);
    EXPECT_EQ(keysOf(sorted.tiles), tiles);
    EXPECT_EQ(keysOf(sorted.boxes), boxes);
    expectTiles(sorted, dark);
    for (const auto& [cell, triangles] : sorted.boxes)
        expectBox(cell, triangles);
    expectPawns(sorted);
}

INSTANTIATE_TEST_SUITE_P(Fog, FogTest,
                         ::testing::Values(FogCase{"FogOn", true, true},
                                           FogCase{"FogOffWithFoggedCells", false, false}),
                         [](const ::testing::TestParamInfo<FogCase>& info) {
                             return std::string(info.param.label);
                         });

struct CameraCase {
    Cell seeker;
    const GLfloat* cornerColour[4];  // the seeker's tile, corners 0..3
};

const CameraCase CAMERAS[] = {
    {{0, 0}, {GROUND_GREY, GROUND_GREY, GROUND_GREY, GROUND_GREY}},
    {{19, 19}, {GROUND_GREY, GROUND_DARK, GROUND_DARK, GROUND_DARK}},
};

bool atWindow(const FeedbackVertex& v, Vec3 w)
{
    return std::fabs(v.window[0] - w.x) < WINDOW_EPS && std::fabs(v.window[1] - w.y) < WINDOW_EPS &&
           std::fabs(v.window[2] - w.z) < WINDOW_EPS;
}

TEST_F(GlTest, CameraLooksAtTheSeekersOriginCornerFromAboveAndToTheSide)
{
    setOpenTerrain();
    for (const CameraCase& c : CAMERAS) {
        SCOPED_TRACE("seeker " + cellText({c.seeker.x, c.seeker.z}));
        world.seeker = c.seeker;
        world.target = {9, 9};
        Frame frame = captureFeedback();

        GLdouble camera[16], frustum[16];
        cameraMatrix(c.seeker.x, c.seeker.z, camera);
        frustumMatrix((double)WINDOW_WIDTH / WINDOW_HEIGHT, frustum);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(frame.modelview[i], camera[i], 1e-5) << "modelview element " << i;

        // The seeker tile's four corners as the expected camera sees them;
        // the centre of view is its origin corner.
        Vec3 corner[4];
        for (int k = 0; k < 4; ++k) {
            Vec3 p{(double)c.seeker.x + k / 2, 0.0, (double)c.seeker.z + k % 2};
            corner[k] = project(p, camera, frustum, frame.viewport);
        }
        EXPECT_NEAR(corner[0].x, WINDOW_WIDTH / 2.0, WINDOW_EPS);
        EXPECT_NEAR(corner[0].y, WINDOW_HEIGHT / 2.0, WINDOW_EPS);

        for (const auto& strip : STRIP_CORNERS) {
            const Triangle* match = nullptr;
            for (const Triangle& t : frame.triangles)
                if (atWindow(t.v[0], corner[strip[0]]) && atWindow(t.v[1], corner[strip[1]]) &&
                    atWindow(t.v[2], corner[strip[2]]))
                    match = &t;
            ASSERT_NE(match, nullptr) << "no triangle over corners " << strip[0] << strip[1]
                                      << strip[2] << " where the camera should put them";
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(sameColour(match->v[k].colour, c.cornerColour[strip[k]]))
                    << "corner " << strip[k] << " is " << colourText(match->v[k].colour);
        }
    }
}

struct Pixel {
    int r, g, b;
};

Pixel pixelAt(const std::vector<unsigned char>& rgb, Vec3 w)
{
    int x = (int)w.x, y = (int)w.y;
    size_t at = ((size_t)y * WINDOW_WIDTH + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

bool inWindow(Vec3 w)
{
    return w.x >= 0 && w.x < WINDOW_WIDTH && w.y >= 0 && w.y < WINDOW_HEIGHT;
}

TEST_F(GlTest, HiddenCellsShowTheClearColourAndThePawnItsRed)
{
    constexpr int CLEAR_BYTE = 153;           // 0.6 of 255
    constexpr double GREY_TILE_BYTE = 178.5;  // 0.7 of 255, untextured
    constexpr double BYTE_EPS = 2.0;
    constexpr int HUE_MARGIN = 60;

    setOpenTerrain();
    for (auto& column : world.fogged)
        for (bool& hidden : column)
            hidden = true;
    world.seeker = FOG_SEEKER;
    for (int x = FOG_SEEKER.x - 1; x <= FOG_SEEKER.x + 1; ++x)
        for (int z = FOG_SEEKER.z - 1; z <= FOG_SEEKER.z + 1; ++z)
            world.fogged[x][z] = false;
    world.fogOfWar = true;
    world.target = FOG_TARGET;
    std::vector<unsigned char> rgb = capturePixels();

    GLdouble camera[16], frustum[16];
    cameraMatrix(world.seeker.x, world.seeker.z, camera);
    frustumMatrix((double)WINDOW_WIDTH / WINDOW_HEIGHT, frustum);
    const GLint viewport[4] = {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};

    const struct {
        const char* what;
        Vec3 point;
    } hidden[] = {{"hidden cell (7, 10)", {7.5, 0.0, 10.5}}, {"hidden cell (13, 8)", {13.5, 0.0, 8.5}}};
    for (const auto& h : hidden) {
        Vec3 w = project(h.point, camera, frustum, viewport);
        ASSERT_TRUE(inWindow(w)) << h.what;
        Pixel p = pixelAt(rgb, w);
        EXPECT_EQ(p.r, CLEAR_BYTE) << h.what;
        EXPECT_EQ(p.g, CLEAR_BYTE) << h.what;
        EXPECT_EQ(p.b, CLEAR_BYTE) << h.what;
    }

    Vec3 visible = project({11.5, 0.0, 9.5}, camera, frustum, viewport);
    ASSERT_TRUE(inWindow(visible));
    Pixel tile = pixelAt(rgb, visible);
    EXPECT_NEAR(tile.r, GREY_TILE_BYTE, BYTE_EPS) << "revealed tile (11, 9)";
    EXPECT_NEAR(tile.g, GREY_TILE_BYTE, BYTE_EPS) << "revealed tile (11, 9)";
    EXPECT_NEAR(tile.b, GREY_TILE_BYTE, BYTE_EPS) << "revealed tile (11, 9)";

    // Halfway up the target's axis, over its hidden cell.
    Vec3 pawn = project({FOG_TARGET.x + 0.5, 0.7, FOG_TARGET.z + 0.5}, camera, frustum, viewport);
    ASSERT_TRUE(inWindow(pawn));
    Pixel red = pixelAt(rgb, pawn);
    EXPECT_GT(red.r, red.g + HUE_MARGIN) << red.r << "," << red.g << "," << red.b;
    EXPECT_GT(red.r, red.b + HUE_MARGIN) << red.r << "," << red.g << "," << red.b;
}

}  // namespace
