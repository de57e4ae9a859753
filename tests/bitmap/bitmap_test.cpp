// The bitmap loader against files built byte by byte: what it returns for the
// files it serves, what it refuses, what it leaves in the caller's header
// record, and how much memory it asks for. This binary is linked with
// --wrap=malloc and --wrap=free so that every allocation the loader makes can
// be seen, failed or followed by a change to the file, and its release seen.
#include "app/bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bitmap_test_support.h"

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);

namespace {

// What the loader's allocations looked like while a load was being watched.
struct MallocSpy {
    bool armed;
    bool fail;
    void (*afterAllocation)();  // run, unwatched, once a block is allocated
    size_t calls;
    size_t largest;
    void* lastBlock;
    size_t lastSize;
    bool lastBlockFreed;
};
MallocSpy spy;

}  // namespace

// Only references from objects linked statically reach here: the loader's,
// this file's and GoogleTest's. Anything outside a watched load passes through.
extern "C" void* __wrap_malloc(size_t size)
{
    if (!spy.armed)
        return __real_malloc(size);
    ++spy.calls;
    spy.largest = std::max(spy.largest, size);
    if (spy.fail)
        return nullptr;
    void* block = __real_malloc(size);
    spy.lastBlock = block;
    spy.lastSize = size;
    spy.lastBlockFreed = false;
    if (spy.afterAllocation != nullptr) {
        spy.armed = false;
        spy.afterAllocation();
        spy.armed = true;
    }
    return block;
}

extern "C" void __wrap_free(void* block)
{
    if (spy.armed && block != nullptr && block == spy.lastBlock)
        spy.lastBlockFreed = true;
    __real_free(block);
}

namespace {

using bmptest::Bytes;

constexpr size_t HEADERS_SIZE = 54;
constexpr size_t INFO_OFFSET = 14;
constexpr unsigned char UNTOUCHED = 0xA5;  // what the caller's record holds before a load

struct LoadResult {
    bool loaded;
    Bytes pixels;  // the whole returned buffer, as long as the loader asked for
    size_t mallocCalls;
    size_t largestRequest;
};

LoadResult watchedLoad(const std::string& path, BitmapInfo* info, bool failMalloc = false)
{
    spy = MallocSpy{};
    spy.armed = true;
    spy.fail = failMalloc;
    int descriptors = bmptest::openDescriptors();
    unsigned char* pixels = loadBitmap(path.c_str(), info);
    spy.armed = false;
    EXPECT_EQ(bmptest::openDescriptors(), descriptors) << "the load of " << path << " left a descriptor open";
    LoadResult result{pixels != nullptr, {}, spy.calls, spy.largest};
    if (pixels != nullptr) {
        EXPECT_EQ(pixels, spy.lastBlock) << "the buffer returned is not the one the loader allocated";
        if (pixels == spy.lastBlock)
            result.pixels.assign(pixels, pixels + spy.lastSize);
        free(pixels);
    }
    return result;
}

BitmapInfo untouchedInfo()
{
    BitmapInfo info;
    memset(&info, UNTOUCHED, sizeof info);
    return info;
}

bool sameBytes(const BitmapInfo& info, const unsigned char* bytes)
{
    return memcmp(&info, bytes, sizeof info) == 0;
}

bool isUntouched(const BitmapInfo& info)
{
    BitmapInfo fresh = untouchedInfo();
    return sameBytes(info, reinterpret_cast<const unsigned char*>(&fresh));
}

// ---------------------------------------------------------------------------
// Files the loader serves.

struct GoodCase {
    std::string name;
    Bytes file;
    Bytes expected;  // the returned buffer, byte for byte and no longer
};

GoodCase good(std::string name, const bmptest::Header& header, const Bytes& stored, Bytes expected)
{
    return {std::move(name), bmptest::bmpFile(header, stored), std::move(expected)};
}

GoodCase goodPicture(std::string name, bmptest::Header header)
{
    bmptest::Stored picture = bmptest::picture(header.width, header.height);
    return good(std::move(name), header, picture.file, picture.expected);
}

Bytes counting(int from, int to)
{
    Bytes bytes;
    for (int i = from; i <= to; ++i)
        bytes.push_back((unsigned char)i);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<GoodCase> goodCases()
{
    using bmptest::header;
    std::vector<GoodCase> cases;
    cases.push_back(good("FourByOneSwapsEachPixel", header(4, 1, 12), counting(1, 12),
                         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));
    // Two stored bytes past biSizeImage must neither be read nor show up.
    cases.push_back(good("SizeImage14LeavesTrailingPairAlone", header(4, 1, 14), counting(1, 16),
                         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 13, 14}));
    // Rows without padding are one flat run, so whole groups past the rows
    // are swapped like pixels.
    cases.push_back(good("SizeImageLargerOnFlatRows", header(4, 1, 18), counting(1, 18),
                         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16}));
    {
        bmptest::Stored rows = bmptest::picture(2, 2);
        Bytes extra{0x51, 0x52, 0x53, 0x54};
        cases.push_back(good("SizeImageLargerOnPaddedRows", header(2, 2, 20), concat(rows.file, extra),
                             concat(rows.expected, extra)));
    }
    // A biSizeImage past the end of the file is met with what the file holds,
    // as long as every row the upload reads is there.
    cases.push_back(good("SizeImageAllOnesReadsWhatTheFileHolds", header(4, 2, 0xFFFFFFFF),
                         bmptest::picture(4, 2).file, bmptest::picture(4, 2).expected));
    cases.push_back(good("SizeImagePastTheEndOnFlatRows", header(4, 1, 100), counting(1, 16),
                         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 16}));
    {
        bmptest::Stored rows = bmptest::picture(3, 2);
        cases.push_back(good("SizeImageOnePastTheEndOnPaddedRows", header(3, 2, (uint32_t)rows.file.size() + 1),
                             rows.file, rows.expected));
    }
    cases.push_back(goodPicture("SizeImageZeroMeansExactRows", header(4, 2, 0)));
    cases.push_back(goodPicture("SizeImageZeroPaddedRows", header(3, 2, 0)));
    {
        bmptest::Header gap = header(4, 2, 24);
        gap.offBits = HEADERS_SIZE + 7;
        cases.push_back(goodPicture("GapBeforePixels", gap));
        bmptest::Header palette = header(4, 2, 24);
        palette.clrUsed = 2;
        palette.offBits = HEADERS_SIZE + 2 * 4;
        cases.push_back(goodPicture("PaletteBeforePixels", palette));
    }
    // Every kind of header from 40 bytes up begins with the same 40 bytes.
    for (uint32_t infoSize : {52u, 56u, 64u, 108u, 124u}) {
        bmptest::Header longer = header(4, 2, 24);
        longer.infoSize = infoSize;
        longer.offBits = INFO_OFFSET + infoSize;
        cases.push_back(goodPicture("InfoHeader" + std::to_string(infoSize), longer));
    }
    cases.push_back(goodPicture("RowsBottomFirst", header(4, 3, 36)));
    const int padded[][2] = {{1, 2}, {2, 3}, {3, 2}, {5, 3}, {6, 2}, {7, 4}, {127, 2}};
    for (const auto& size : padded) {
        bmptest::Stored rows = bmptest::picture(size[0], size[1]);
        cases.push_back(goodPicture("Width" + std::to_string(size[0]) + "Height" + std::to_string(size[1]),
                                    header(size[0], size[1], (uint32_t)rows.file.size())));
    }
    // Bytes stored after the rows are not the picture's when biSizeImage is 0.
    cases.push_back(good("SizeImageZeroIgnoresTrailingBytes", header(4, 2, 0),
                         bmptest::depthProbePixels(), bmptest::picture(4, 2).expected));
    cases.push_back(goodPicture("WidestAccepted", header(bmptest::MAX_DIMENSION, 1, 0)));
    cases.push_back(goodPicture("TallestAccepted", header(1, bmptest::MAX_DIMENSION, 0)));
    return cases;
}

// Parameters print as their names rather than as raw bytes.
void PrintTo(const GoodCase& c, std::ostream* os)
{
    *os << c.name;
}

class GoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFiles, ComeBackAsUploadRows)
{
    const GoodCase& c = GetParam();
    std::string path = bmptest::writeTemp(c.name + ".bmp", c.file);
    BitmapInfo info = untouchedInfo();
    LoadResult result = watchedLoad(path, &info);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.mallocCalls, 1u) << "the pixels come in one allocation";
    EXPECT_EQ(result.pixels.size(), c.expected.size()) << "the buffer is exactly biSizeImage or the padded rows";
    EXPECT_EQ(result.pixels, c.expected);
    EXPECT_TRUE(sameBytes(info, c.file.data() + INFO_OFFSET)) << "info holds the file's first 40 info header bytes";
}

INSTANTIATE_TEST_SUITE_P(Loader, GoodFiles, ::testing::ValuesIn(goodCases()),
                         [](const ::testing::TestParamInfo<GoodCase>& p) { return p.param.name; });

TEST(Loader, FirstPixelIsBottomLeftInRedGreenBlue)
{
    const int width = 3, height = 4;
    std::string path = bmptest::writeTemp("corner.bmp", bmptest::bmpFile(bmptest::header(width, height, 0),
                                                                         bmptest::picture(width, height).file));
    BitmapInfo info = untouchedInfo();
    LoadResult result = watchedLoad(path, &info);
    ASSERT_TRUE(result.loaded);
    ASSERT_GE(result.pixels.size(), 3u);
    Bytes bottomLeft{bmptest::channel(0, height - 1, bmptest::RED), bmptest::channel(0, height - 1, bmptest::GREEN),
                     bmptest::channel(0, height - 1, bmptest::BLUE)};
    EXPECT_EQ(Bytes(result.pixels.begin(), result.pixels.begin() + 3), bottomLeft);
}

// ---------------------------------------------------------------------------
// Files the loader refuses.

struct BadCase {
    std::string name;
    Bytes file;
    BitmapVerdict verdict;  // the first rule the file breaks
};

Bytes withField32(Bytes file, size_t offset, uint32_t value)
{
    bmptest::put32(file, offset, value);
    return file;
}

Bytes withField16(Bytes file, size_t offset, uint16_t value)
{
    bmptest::put16(file, offset, value);
    return file;
}

Bytes cut(const Bytes& file, size_t length)
{
    return Bytes(file.begin(), file.begin() + (long)std::min(length, file.size()));
}

std::string hex(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%X", value);
    return text;
}

std::vector<BadCase> badCases()
{
    using namespace bmptest;
    std::vector<BadCase> cases;
    const Bytes base = bmpFile(header(4, 2, 24), picture(4, 2).file);
    const Bytes paddedBase = bmpFile(header(3, 2, 24), picture(3, 2).file);

    // Cut at the first byte of every header field, and once inside the magic.
    const size_t fieldStarts[] = {0, 1, 2, 6, 8, 10, 14, 18, 22, 26, 28, 30, 34, 38, 42, 46, 50, 53};
    for (size_t at : fieldStarts)
        cases.push_back({"CutAt" + std::to_string(at), cut(base, at), BITMAP_SHORT_HEADERS});
    cases.push_back({"CutAtPixels", cut(base, HEADERS_SIZE), BITMAP_TRUNCATED});
    cases.push_back({"CutAfterOnePixelByte", cut(base, HEADERS_SIZE + 1), BITMAP_TRUNCATED});
    cases.push_back({"CutAfterFirstRow", cut(base, HEADERS_SIZE + 12), BITMAP_TRUNCATED});
    cases.push_back({"CutOneByteShort", cut(base, base.size() - 1), BITMAP_TRUNCATED});
    // The unpadded rows are all there; only the last row's padding is missing.
    cases.push_back({"CutInLastPadding", cut(paddedBase, paddedBase.size() - 1), BITMAP_TRUNCATED});
    cases.push_back({"CutOneShortWithSizeImageZero", cut(bmpFile(header(3, 2, 0), picture(3, 2).file), 54 + 23),
                     BITMAP_TRUNCATED});
    // An overstated biSizeImage does not make up for a missing row.
    cases.push_back({"SizeImageAllOnesCutOneByteShort", cut(withField32(base, SIZE_IMAGE, 0xFFFFFFFF), base.size() - 1),
                     BITMAP_TRUNCATED});
    cases.push_back({"SizeImageOnePastTheEndCutInLastPadding",
                     cut(withField32(paddedBase, SIZE_IMAGE, 25), paddedBase.size() - 1), BITMAP_TRUNCATED});

    cases.push_back({"SizeImageOneShort", withField32(base, SIZE_IMAGE, 23), BITMAP_SIZE_IMAGE_TOO_SMALL});
    // Three times the width times the height, the size without row padding.
    cases.push_back({"SizeImageWithoutPadding", withField32(paddedBase, SIZE_IMAGE, 18), BITMAP_SIZE_IMAGE_TOO_SMALL});
    cases.push_back({"SizeImageOne", withField32(paddedBase, SIZE_IMAGE, 1), BITMAP_SIZE_IMAGE_TOO_SMALL});

    const struct {
        uint32_t value;
        BitmapVerdict verdict;
    } widths[] = {{0, BITMAP_EMPTY_PICTURE},
                  {(uint32_t)-4, BITMAP_EMPTY_PICTURE},
                  {0x7FFFFFFF, BITMAP_TOO_LARGE},
                  {0x80000000, BITMAP_EMPTY_PICTURE},
                  {0xFFFFFFFF, BITMAP_EMPTY_PICTURE},
                  {0x55555556, BITMAP_TOO_LARGE}},  // three times this wraps to 2 in 32 bits
        heights[] = {{0, BITMAP_EMPTY_PICTURE},
                     {(uint32_t)-1, BITMAP_TOP_DOWN},
                     {(uint32_t)-2, BITMAP_TOP_DOWN},
                     {0x7FFFFFFF, BITMAP_TOO_LARGE},
                     {0x80000000, BITMAP_TOP_DOWN}};
    for (const auto& w : widths)
        cases.push_back({"Width" + hex(w.value), withField32(base, WIDTH, w.value), w.verdict});
    for (const auto& h : heights)
        cases.push_back({"Height" + hex(h.value), withField32(base, HEIGHT, h.value), h.verdict});
    // Past the limit with every pixel byte present, so only the limit refuses.
    cases.push_back({"WidthOnePastLimit",
                     bmpFile(header(MAX_DIMENSION + 1, 1, 0), picture(MAX_DIMENSION + 1, 1).file), BITMAP_TOO_LARGE});
    cases.push_back({"HeightOnePastLimit",
                     bmpFile(header(1, MAX_DIMENSION + 1, 0), picture(1, MAX_DIMENSION + 1).file), BITMAP_TOO_LARGE});
    cases.push_back({"BothDimensionsHuge",
                     withField32(withField32(withField32(base, WIDTH, 0x7FFFFFFF), HEIGHT, 0x7FFFFFFF), SIZE_IMAGE, 0),
                     BITMAP_TOO_LARGE});
    {
        Bytes wraps = withField32(withField32(withField32(base, WIDTH, 0x55555556), HEIGHT, 1), SIZE_IMAGE, 4);
        cases.push_back({"WidthWrapsToSmallRow", wraps, BITMAP_TOO_LARGE});
    }

    const struct {
        uint32_t value;
        BitmapVerdict verdict;
    } offsets[] = {{0, BITMAP_BAD_PIXEL_OFFSET},
                   {14, BITMAP_BAD_PIXEL_OFFSET},
                   {53, BITMAP_BAD_PIXEL_OFFSET},
                   {(uint32_t)base.size(), BITMAP_TRUNCATED},
                   {(uint32_t)base.size() - 23, BITMAP_TRUNCATED},
                   {0x7FFFFFFF, BITMAP_TRUNCATED},
                   {0x80000000, BITMAP_TRUNCATED},
                   {0xFFFFFFFF, BITMAP_TRUNCATED}};
    for (const auto& off : offsets)
        cases.push_back({"PixelOffset" + hex(off.value), withField32(base, PIXEL_OFFSET, off.value), off.verdict});

    // Enough bytes follow the header for any of these depths to be filled.
    const Bytes depthBase = bmpFile(header(4, 2, 0), depthProbePixels());
    for (uint16_t bits : {1, 4, 8, 16, 32})
        cases.push_back({"BitCount" + std::to_string(bits), withField16(depthBase, BIT_COUNT, bits), BITMAP_NOT_24_BIT});
    for (uint32_t compression : {1u, 2u, 3u, 4u, 5u})
        cases.push_back({"Compression" + std::to_string(compression),
                         withField32(depthBase, COMPRESSION, compression), BITMAP_COMPRESSED});

    // A short file claiming a huge pixel block must not get that block allocated.
    for (uint32_t size : {0x7FFFFFFFu, 0xFFFFFF00u, 0xFFFFFFFFu}) {
        Bytes sixty = cut(withField32(bmpFile(header(4, 1, 12), counting(1, 12)), SIZE_IMAGE, size), 60);
        cases.push_back({"SixtyByteFileClaimingSizeImage" + hex(size), sixty, BITMAP_TRUNCATED});
    }

    // Headers shorter than the 40 bytes read, which would be read past.
    cases.push_back({"CoreHeader24Bit", coreFile(4, 2, 24, picture(4, 2).file), BITMAP_CORE_HEADER});
    cases.push_back({"CoreHeaderOnly", coreFile(4, 2, 24, {}), BITMAP_CORE_HEADER});
    for (uint32_t infoSize : {0u, 11u, 13u, 16u, 39u})
        cases.push_back({"InfoSize" + std::to_string(infoSize), withField32(base, INFO_SIZE, infoSize),
                         BITMAP_SHORT_INFO_HEADER});

    // One byte cannot tell a BMP file from another kind; two can.
    cases.push_back({"OneByteNotB", Bytes{'P'}, BITMAP_SHORT_HEADERS});
    cases.push_back({"TwoBytesNotBm", Bytes{'P', 'K'}, BITMAP_NOT_BMP});

    const char* magics[] = {"BN", "MB", "bm", "\0\0"};
    for (const char* magic : magics) {
        Bytes wrong = base;
        wrong[0] = (unsigned char)magic[0];
        wrong[1] = (unsigned char)magic[1];
        cases.push_back({"Magic" + hex((unsigned)(unsigned char)magic[0] << 8 | (unsigned char)magic[1]), wrong,
                         BITMAP_NOT_BMP});
    }
    return cases;
}

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedFiles, AreRefusedWithoutOversizedAllocation)
{
    const BadCase& c = GetParam();
    std::string path = bmptest::writeTemp(c.name + ".bmp", c.file);
    BitmapInfo info = untouchedInfo();
    LoadResult result = watchedLoad(path, &info);
    EXPECT_FALSE(result.loaded);
    EXPECT_LE(result.largestRequest, c.file.size()) << "asked for more memory than the file holds";
    bool headerWhole = c.file.size() >= HEADERS_SIZE;
    bool magicMatches = c.file.size() >= 2 && c.file[0] == 'B' && c.file[1] == 'M';
    if (headerWhole && magicMatches)
        EXPECT_TRUE(sameBytes(info, c.file.data() + INFO_OFFSET)) << "info must hold the file's header";
    else
        EXPECT_TRUE(isUntouched(info)) << "info must be left as the caller had it";
    BitmapRead read = readBitmap(path.c_str());
    EXPECT_EQ(read.verdict, c.verdict) << "refused for another reason";
    EXPECT_EQ(read.pixels, nullptr);
    EXPECT_EQ(read.infoRead, headerWhole && magicMatches);
    if (read.infoRead) {
        EXPECT_TRUE(sameBytes(read.info, c.file.data() + INFO_OFFSET)) << "the record must hold the file's header";
    }
    free(read.pixels);
}

INSTANTIATE_TEST_SUITE_P(Loader, MalformedFiles, ::testing::ValuesIn(badCases()),
                         [](const ::testing::TestParamInfo<BadCase>& p) { return p.param.name; });

TEST(Loader, MissingFileOrDirectoryLeavesInfoAsItWas)
{
    BitmapInfo info = untouchedInfo();
    std::string missing = bmptest::tempDir() + "/no-such-file.bmp";
    EXPECT_FALSE(watchedLoad(missing, &info).loaded);
    EXPECT_TRUE(isUntouched(info));
    EXPECT_FALSE(watchedLoad(bmptest::tempDir(), &info).loaded);
    EXPECT_TRUE(isUntouched(info));
}

TEST(Loader, FailedAllocationStillLeavesTheHeaderInInfo)
{
    Bytes file = bmptest::bmpFile(bmptest::header(4, 2, 24), bmptest::picture(4, 2).file);
    std::string path = bmptest::writeTemp("no-memory.bmp", file);
    BitmapInfo info = untouchedInfo();
    LoadResult result = watchedLoad(path, &info, /*failMalloc=*/true);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.mallocCalls, 1u) << "the allocation was never attempted, so its failure went untested";
    EXPECT_TRUE(sameBytes(info, file.data() + INFO_OFFSET));
    EXPECT_EQ(info.biWidth, 4);
    EXPECT_EQ(info.biHeight, 2);
    spy = MallocSpy{};
    spy.armed = spy.fail = true;
    BitmapRead read = readBitmap(path.c_str());
    spy.armed = false;
    EXPECT_EQ(read.verdict, BITMAP_NO_MEMORY);
    EXPECT_EQ(read.pixels, nullptr);
    EXPECT_TRUE(read.infoRead);
}

// A caller that reuses one record keeps the earlier file's values when a
// later file cannot be opened or is not a bitmap at all.
TEST(Loader, RecordKeepsEarlierFileAfterLaterFailures)
{
    Bytes first = bmptest::bmpFile(bmptest::header(4, 2, 24), bmptest::picture(4, 2).file);
    Bytes notBitmap = first;
    notBitmap[0] = 'P';
    std::string firstPath = bmptest::writeTemp("first.bmp", first);
    std::string notBitmapPath = bmptest::writeTemp("not-bitmap.bmp", notBitmap);
    BitmapInfo info = untouchedInfo();
    ASSERT_TRUE(watchedLoad(firstPath, &info).loaded);
    EXPECT_FALSE(watchedLoad(bmptest::tempDir() + "/missing.bmp", &info).loaded);
    EXPECT_FALSE(watchedLoad(notBitmapPath, &info).loaded);
    EXPECT_TRUE(sameBytes(info, first.data() + INFO_OFFSET));
}

// ---------------------------------------------------------------------------
// Files that change under the loader, and files far larger than a picture.

// The file a watched load reads, and the length it is cut to once the
// loader has measured it and allocated the buffer for its pixels.
std::string shrinkPath;
uintmax_t shrinkLength;
bool shrunk;

void shrinkFile()
{
    std::error_code error;
    std::filesystem::resize_file(shrinkPath, shrinkLength, error);
    shrunk = !error;
}

// Larger than any buffer the C library keeps for a file, so that the pixels
// still come from the file after the cut rather than from what the header's
// read brought in with it.
constexpr int SHRINKING_SIDE = 256;
constexpr uintmax_t SHRINKING_ROWS = 3 * SHRINKING_SIDE * SHRINKING_SIDE;

struct ShrinkCase {
    const char* name;
    uintmax_t length;  // what is left of the file
};

const ShrinkCase SHRINK_CASES[] = {
    {"ToNothing", 0},
    {"ToTheHeaders", HEADERS_SIZE},
    {"IntoTheLastRow", HEADERS_SIZE + SHRINKING_ROWS - 1},
};

void PrintTo(const ShrinkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShrinkingFiles : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ShrinkingFiles, FreeTheBufferWhenTheReadComesUpShort)
{
    shrinkPath = bmptest::writeTemp(std::string("shrinks-") + GetParam().name + ".bmp",
                                    bmptest::bmpFile(bmptest::header(SHRINKING_SIDE, SHRINKING_SIDE, 0),
                                                     bmptest::picture(SHRINKING_SIDE, SHRINKING_SIDE).file));
    shrinkLength = GetParam().length;
    shrunk = false;
    spy = MallocSpy{};
    spy.armed = true;
    spy.afterAllocation = shrinkFile;
    int descriptors = bmptest::openDescriptors();
    BitmapRead read = readBitmap(shrinkPath.c_str());
    spy.armed = false;
    EXPECT_EQ(bmptest::openDescriptors(), descriptors) << "the failed read left a descriptor open";
    ASSERT_TRUE(shrunk) << "the file was not cut while the loader held it";
    EXPECT_EQ(read.verdict, BITMAP_READ_FAILED);
    EXPECT_EQ(read.pixels, nullptr);
    EXPECT_EQ(spy.calls, 1u) << "the buffer was never allocated, so the short read went untested";
    EXPECT_TRUE(spy.lastBlockFreed) << "the buffer of a failed read leaks";
    free(read.pixels);
}

INSTANTIATE_TEST_SUITE_P(Loader, ShrinkingFiles, ::testing::ValuesIn(SHRINK_CASES),
                         [](const ::testing::TestParamInfo<ShrinkCase>& p) { return std::string(p.param.name); });

// The rows of the largest picture the loader takes: 4096 rows of 3 x 4096
// bytes, which need no padding.
constexpr size_t LARGEST_PIXEL_BLOCK = 3 * (size_t)bmptest::MAX_DIMENSION * bmptest::MAX_DIMENSION;
// Past the largest block, so that only the loader's own limit holds it back.
constexpr size_t HELD_PAST_THE_LIMIT = LARGEST_PIXEL_BLOCK + 4096;

struct OverstatedCase {
    const char* name;
    uint32_t sizeImage;
    size_t held;      // pixel bytes in the file, all but the rows left as a hole
    size_t expected;  // the buffer's length
};

const OverstatedCase OVERSTATED_CASES[] = {
    {"SizeImageAllOnes", 0xFFFFFFFF, HELD_PAST_THE_LIMIT, LARGEST_PIXEL_BLOCK},
    {"SizeImageOnePastTheLimit", (uint32_t)LARGEST_PIXEL_BLOCK + 1, HELD_PAST_THE_LIMIT, LARGEST_PIXEL_BLOCK},
    {"SizeImageOneShortOfTheLimit", (uint32_t)LARGEST_PIXEL_BLOCK - 1, HELD_PAST_THE_LIMIT, LARGEST_PIXEL_BLOCK - 1},
};

void PrintTo(const OverstatedCase& c, std::ostream* os)
{
    *os << c.name;
}

class OverstatedPixelBlocks : public ::testing::TestWithParam<OverstatedCase> {};

// A 4 by 4 picture in a file of tens of megabytes, most of it a hole.
TEST_P(OverstatedPixelBlocks, GetNoMoreThanTheLargestPictureNeeds)
{
    const OverstatedCase& c = GetParam();
    bmptest::Stored rows = bmptest::picture(4, 4);
    std::string path = bmptest::writeTemp(std::string("overstated-") + c.name + ".bmp",
                                          bmptest::bmpFile(bmptest::header(4, 4, c.sizeImage), rows.file));
    std::error_code error;
    std::filesystem::resize_file(path, HEADERS_SIZE + c.held, error);
    ASSERT_FALSE(error) << "could not make " << path << " " << c.held << " bytes long: " << error.message();
    BitmapInfo info = untouchedInfo();
    LoadResult result = watchedLoad(path, &info);
    ASSERT_TRUE(result.loaded);
    EXPECT_EQ(result.largestRequest, c.expected);
    ASSERT_EQ(result.pixels.size(), c.expected);
    EXPECT_TRUE(std::equal(rows.expected.begin(), rows.expected.end(), result.pixels.begin()));
    EXPECT_TRUE(std::all_of(result.pixels.begin() + (long)rows.expected.size(), result.pixels.end(),
                            [](unsigned char b) { return b == 0; }))
        << "the bytes past the rows are not the file's";
}

INSTANTIATE_TEST_SUITE_P(Loader, OverstatedPixelBlocks, ::testing::ValuesIn(OVERSTATED_CASES),
                         [](const ::testing::TestParamInfo<OverstatedCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// The shape each kind of header gives, for the messages that explain a verdict.

struct ShapeCase {
    std::string name;
    Bytes file;
    BitmapVerdict verdict;
    BitmapShape shape;
};

std::vector<ShapeCase> shapeCases()
{
    using namespace bmptest;
    const Bytes base = bmpFile(header(4, 2, 0), picture(4, 2).file);
    bmptest::Header v5 = header(4, 2, 0);
    v5.infoSize = 124;
    v5.offBits = INFO_OFFSET + v5.infoSize;
    // Enough bytes after a core header for the 40 bytes of BitmapInfo.
    const Bytes filler(40, 0x11);
    return {
        {"InfoHeader", base, BITMAP_LOADED, {true, 40, true, 4, 2, 24}},
        {"V5Header", bmpFile(v5, picture(4, 2).file), BITMAP_LOADED, {true, 124, true, 4, 2, 24}},
        {"CoreHeader", coreFile(4, 2, 24, picture(4, 2).file), BITMAP_CORE_HEADER, {true, 12, true, 4, 2, 24}},
        // 16-bit sizes are unsigned, and do not run into each other.
        {"CoreHeaderWideSides", coreFile(0xFFFF, 0x8001, 8, filler), BITMAP_CORE_HEADER,
         {true, 12, true, 0xFFFF, 0x8001, 8}},
        // The core header's fields end where the file does.
        {"CoreHeaderAlone", coreFile(7, 3, 24, {}), BITMAP_CORE_HEADER, {true, 12, true, 7, 3, 24}},
        {"CoreHeaderCutBeforeDepth", cut(coreFile(4, 2, 24, filler), 25), BITMAP_CORE_HEADER,
         {true, 12, false, 0, 0, 0}},
        {"ShortOs2Header", withField32(base, INFO_SIZE, 16), BITMAP_SHORT_INFO_HEADER, {true, 16, true, 4, 2, 24}},
        {"ShortOs2HeaderCutAfterDepth", cut(withField32(base, INFO_SIZE, 16), BIT_COUNT + 2),
         BITMAP_SHORT_INFO_HEADER, {true, 16, true, 4, 2, 24}},
        {"HeaderTooShortForSizes", withField32(base, INFO_SIZE, 15), BITMAP_SHORT_INFO_HEADER,
         {true, 15, false, 0, 0, 0}},
        {"CutAfterDepth", cut(base, BIT_COUNT + 2), BITMAP_SHORT_HEADERS, {true, 40, true, 4, 2, 24}},
        {"CutBeforeDepth", cut(base, BIT_COUNT + 1), BITMAP_SHORT_HEADERS, {true, 40, false, 0, 0, 0}},
        {"CutBeforeHeaderSize", cut(base, INFO_SIZE + 3), BITMAP_SHORT_HEADERS, {false, 0, false, 0, 0, 0}},
        {"NotBmp", withField16(base, 0, 0x5050), BITMAP_NOT_BMP, {false, 0, false, 0, 0, 0}},
    };
}

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeaderShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(HeaderShapes, AreReadInTheLayoutOfTheirKind)
{
    const ShapeCase& c = GetParam();
    std::string path = bmptest::writeTemp("shape-" + c.name + ".bmp", c.file);
    BitmapRead read = readBitmap(path.c_str());
    EXPECT_EQ(read.verdict, c.verdict);
    free(read.pixels);
    const BitmapShape& shape = read.shape;
    EXPECT_EQ(shape.headerSizeRead, c.shape.headerSizeRead);
    if (c.shape.headerSizeRead) {
        EXPECT_EQ(shape.headerSize, c.shape.headerSize);
    }
    ASSERT_EQ(shape.sizeRead, c.shape.sizeRead);
    if (c.shape.sizeRead) {
        EXPECT_EQ(shape.width, c.shape.width);
        EXPECT_EQ(shape.height, c.shape.height);
        EXPECT_EQ(shape.bitCount, c.shape.bitCount);
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, HeaderShapes, ::testing::ValuesIn(shapeCases()),
                         [](const ::testing::TestParamInfo<ShapeCase>& p) { return p.param.name; });

}  // namespace
