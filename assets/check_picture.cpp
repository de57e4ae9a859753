// check_picture [--for ground|box] FILE...: says for each file whether
// fogseek will use it as a texture, judged by the program's own loader, and
// if not why not and what to run to make one it takes; a usable picture whose
// sides older OpenGL drivers refuse gets a warning. The commands it prints
// write a new file beside the picture and never one that exists. Exits 0
// only when every file is usable.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/bitmap.h"
#include "file/regular_file.h"

namespace {

constexpr int EXIT_UNUSABLE = 1;
constexpr int EXIT_USAGE = 2;
constexpr uint32_t INFO_HEADER_SIZE = sizeof(BitmapInfo);

// One plain reason per refusal, worded for whoever made the picture, and
// whether the file holds a picture that ImageMagick can remake: a broken or
// absent one has to be made again from another picture.
struct Reason {
    BitmapVerdict verdict;
    const char* text;
    bool remakeFromItself;
};

const Reason REASONS[] = {
    {BITMAP_CANNOT_OPEN, "it cannot be opened", false},
    {BITMAP_NOT_REGULAR_FILE, "it is not a regular file", false},
    {BITMAP_SHORT_HEADERS, "it is too short to hold a BMP file's 54 bytes of headers", false},
    {BITMAP_NOT_BMP, "it is not a BMP file (it does not start with \"BM\")", true},
    {BITMAP_CORE_HEADER,
     "fogseek does not read this older kind of header, which keeps the sizes in 16 bits; it reads the 40-byte "
     "info header and the longer kinds that begin with it",
     true},
    {BITMAP_SHORT_INFO_HEADER, "fogseek does not read a header shorter than the 40-byte info header", true},
    {BITMAP_NOT_24_BIT, "fogseek takes 24 bits per pixel only", true},
    {BITMAP_COMPRESSED, "its pixels are compressed, and fogseek takes uncompressed pixels only", true},
    {BITMAP_TOP_DOWN, "its rows are stored top down (negative height), and fogseek takes bottom-up rows only", true},
    {BITMAP_EMPTY_PICTURE, "its width or height is zero or negative", false},
    {BITMAP_TOO_LARGE, "it is larger than fogseek takes", true},
    {BITMAP_SIZE_IMAGE_TOO_SMALL, "its header gives a pixel data size (biSizeImage) smaller than its rows", false},
    {BITMAP_BAD_PIXEL_OFFSET, "its header puts the pixel data inside the headers", false},
    {BITMAP_TRUNCATED, "the file ends before its last row of pixels", false},
    {BITMAP_NO_MEMORY, "there was not enough memory to read it", true},
    {BITMAP_READ_FAILED, "reading its pixels failed", false},
};

const Reason& reasonFor(BitmapVerdict verdict)
{
    static const Reason unknown = {verdict, "the loader refused it", false};
    for (const Reason& r : REASONS)
        if (r.verdict == verdict)
            return r;
    return unknown;
}

// The kinds of info header the format has known besides the 40-byte one,
// named by their length, which is all that tells them apart.
struct HeaderKind {
    uint32_t size;
    const char* name;
};

const HeaderKind HEADER_KINDS[] = {
    {12, "OS/2 1.x core header"},
    {16, "OS/2 2.x header cut to its first fields"},
    {52, "info header with colour masks"},
    {56, "info header with colour and alpha masks"},
    {64, "OS/2 2.x header"},
    {108, "V4 header"},
    {124, "V5 header"},
};

std::string headerKindName(uint32_t size)
{
    std::string name = std::to_string(size) + "-byte ";
    for (const HeaderKind& kind : HEADER_KINDS)
        if (kind.size == size)
            return name + kind.name;
    return name + "header of no known kind";
}

// What the file's own header says: its width, height and depth, read in its
// kind's layout, and the kind when it is not the plain 40-byte one.
std::string shapeText(const BitmapShape& shape)
{
    std::string text;
    if (shape.sizeRead)
        text = std::to_string(shape.width) + " x " + std::to_string(shape.height) + ", " +
               std::to_string(shape.bitCount) + (shape.bitCount == 1 ? " bit" : " bits") + " per pixel";
    if (shape.headerSizeRead && shape.headerSize != INFO_HEADER_SIZE)
        text += (text.empty() ? "" : "; ") + headerKindName(shape.headerSize);
    return text.empty() ? "" : " (" + text + ")";
}

// Quoted for a POSIX shell, so that the command can be pasted as it is.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The name as ImageMagick must be given it to take it for a file: one that
// starts with '-' would be an option, or, alone, the standard input or
// output. (A name with a ':' that exists is taken as a file, not a format.)
std::string imageMagickFileName(const char* fileName)
{
    return std::string(fileName[0] == '-' ? "./" : "") + fileName;
}

// What the pixel files cannot say: which kind of thing stands at the name.
std::string kindOfEntry(const char* fileName)
{
    struct stat status;
    if (stat(fileName, &status) != 0)
        return "";
    if ((status.st_mode & S_IFMT) == S_IFDIR)
        return " (a directory)";
    if ((status.st_mode & S_IFMT) != S_IFREG)
        return " (a pipe, device or socket)";
    return "";
}

std::string refusalLine(const char* fileName, BitmapVerdict verdict, int savedErrno)
{
    std::string line = reasonFor(verdict).text;
    if (verdict == BITMAP_CANNOT_OPEN)
        line += std::string(": ") + strerror(savedErrno);
    else if (verdict == BITMAP_NOT_REGULAR_FILE)
        line += kindOfEntry(fileName);
    else if (verdict == BITMAP_TOO_LARGE)
        line += " (at most " + std::to_string(BITMAP_MAX_DIMENSION) + " x " + std::to_string(BITMAP_MAX_DIMENSION) + ")";
    return line;
}

// How many numbered names are tried beside a picture before giving up on
// suggesting one.
constexpr int MAX_NAME_NUMBER = 99;

// The file a command writes: next to `fileName`, named after the texture
// it is for or else after `fileName` with ".bmp" for its extension, and
// numbered when that name is taken (as it is by the picture itself when that
// is a .bmp). Empty when every name tried is taken.
std::string newFileName(const char* fileName, const char* texture)
{
    std::string name = fileName;
    size_t slash = name.rfind('/');
    size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    std::string stem = name.substr(baseStart);
    if (texture != nullptr) {
        stem = texture;
    } else {
        size_t dot = stem.rfind('.');
        if (dot != std::string::npos && dot > 0)
            stem.erase(dot);
    }
    std::string dir = name.substr(0, baseStart);
    std::string candidate = dir + stem + ".bmp";
    for (int number = 2; nameTaken(candidate.c_str()); ++number) {
        if (number > MAX_NAME_NUMBER)
            return "";
        candidate = dir + stem + "-" + std::to_string(number) + ".bmp";
    }
    return candidate;
}

// An ImageMagick command that reads `source` and writes `target` as fogseek
// takes it: 24 bits per pixel, uncompressed bottom-up rows.
std::string convertCommand(const std::string& source, const std::string& options, const std::string& target)
{
    return "convert " + source + " " + options + " -type truecolor BMP3:" +
           shellQuoted(imageMagickFileName(target.c_str()));
}

// The command that makes an accepted file from any picture: transparency
// laid over white, shrunk to the size limit when larger. A picture that
// ImageMagick can read is made from itself; otherwise the command names one
// to make it from.
std::string remedy(const char* fileName, BitmapVerdict verdict, const std::string& target)
{
    std::string limit = std::to_string(BITMAP_MAX_DIMENSION);
    std::string source =
        reasonFor(verdict).remakeFromItself ? shellQuoted(imageMagickFileName(fileName)) : "YOUR-PICTURE";
    return convertCommand(source, "-background white -alpha remove -alpha off -resize '" + limit + "x" + limit + ">'",
                          target);
}

// The power of two closest to `side`; halfway between two, the larger, which
// keeps the detail. No side past the size limit gets here, and the limit is
// itself a power of two.
int32_t nearestPowerOfTwo(int32_t side)
{
    int32_t below = 1;
    while (below <= side / 2)
        below *= 2;
    if (below == side)
        return side;
    int32_t above = below * 2;
    return side - below < above - side ? below : above;
}

// Older OpenGL drivers take only powers of two for a texture's sides; newer
// ones take any size, so such a picture stays usable. Empty when the sides
// are powers of two already.
std::string sideWarning(const char* fileName, const BitmapShape& shape, const std::string& target)
{
    int32_t width = nearestPowerOfTwo(shape.width), height = nearestPowerOfTwo(shape.height);
    if (width == shape.width && height == shape.height)
        return "";
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    std::string text = "its sides are not both powers of two, and older OpenGL drivers take nothing else";
    if (target.empty())
        return text;
    std::string resize = "-resize '" + std::to_string(width) + "x" + std::to_string(height) + "!'";
    return text + "; to resize it to " + size +
           ", run: " + convertCommand(shellQuoted(imageMagickFileName(fileName)), resize, target);
}

// Prints the verdict on one file; true when fogseek will use it. `texture`
// names the texture the file is for, or is null.
bool checkFile(const char* fileName, const char* texture)
{
    errno = 0;
    BitmapRead read = readBitmap(fileName);
    int savedErrno = errno;
    free(read.pixels);
    const BitmapShape& shape = read.shape;
    std::string target = newFileName(fileName, texture);
    if (read.verdict == BITMAP_LOADED) {
        printf("%s: usable%s\n", fileName, shapeText(shape).c_str());
        std::string warning = sideWarning(fileName, shape, target);
        if (!warning.empty())
            printf("  warning: %s\n", warning.c_str());
        return true;
    }
    printf("%s: not usable%s: %s\n", fileName, shapeText(shape).c_str(),
           refusalLine(fileName, read.verdict, savedErrno).c_str());
    // No picture can be written where a directory, pipe or device stands.
    if (read.verdict == BITMAP_NOT_REGULAR_FILE)
        return false;
    if (target.empty())
        printf("  to make a usable one, convert it with ImageMagick into a new BMP3 file: every name tried beside it "
               "is taken\n");
    else
        printf("  to make a usable one, run: %s\n", remedy(fileName, read.verdict, target).c_str());
    return false;
}

// The textures fogseek reads, by the names --for takes.
const char* const TEXTURES[] = {"ground", "box"};

const char* textureNamed(const char* name)
{
    for (const char* texture : TEXTURES)
        if (strcmp(name, texture) == 0)
            return texture;
    return nullptr;
}

int usage()
{
    fprintf(stderr, "usage: check_picture [--for ground|box] FILE...\n");
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    const char* texture = nullptr;
    if (argc > first && strcmp(argv[first], "--for") == 0) {
        if (argc <= first + 1 || (texture = textureNamed(argv[first + 1])) == nullptr)
            return usage();
        first += 2;
    }
    if (argc <= first)
        return usage();
    bool allUsable = true;
    for (int i = first; i < argc; ++i)
        allUsable = checkFile(argv[i], texture) && allUsable;
    return allUsable ? EXIT_SUCCESS : EXIT_UNUSABLE;
}
