// check_picture FILE...: says for each file whether fogseek will use it as a
// texture, judged by the program's own loader, and if not why not and what to
// run to make one it takes. Exits 0 only when every file is usable.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/bitmap.h"

namespace {

constexpr int EXIT_UNUSABLE = 1;
constexpr int EXIT_USAGE = 2;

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

// Quoted for a POSIX shell, so that the command can be pasted as it is.
std::string shellQuoted(const char* text)
{
    std::string quoted = "'";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\'')
            quoted += "'\\''";
        else
            quoted += *c;
    }
    return quoted + "'";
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

// The ImageMagick command that makes an accepted file from any picture:
// transparency laid over white, 24 bits per pixel, uncompressed bottom-up
// rows, shrunk to the size limit when larger. A picture that ImageMagick can
// read is remade in place; otherwise the command names one to make it from.
std::string remedy(const char* fileName, BitmapVerdict verdict)
{
    std::string limit = std::to_string(BITMAP_MAX_DIMENSION);
    return std::string("convert ") + (reasonFor(verdict).remakeFromItself ? shellQuoted(fileName) : "YOUR-PICTURE") +
           " -background white -alpha remove -alpha off -resize '" + limit + "x" + limit +
           ">' -type truecolor BMP3:" + shellQuoted(fileName);
}

// Prints the verdict on one file; true when fogseek will use it.
bool checkFile(const char* fileName)
{
    BitmapInfo info;
    memset(&info, 0, sizeof info);
    unsigned char* pixels;
    errno = 0;
    BitmapVerdict verdict = readBitmap(fileName, &info, &pixels);
    int savedErrno = errno;
    free(pixels);
    // The loader fills the header once it has seen the magic and all 54 bytes.
    bool headerRead = verdict != BITMAP_CANNOT_OPEN && verdict != BITMAP_NOT_REGULAR_FILE &&
                      verdict != BITMAP_SHORT_HEADERS && verdict != BITMAP_NOT_BMP;
    std::string shape = headerRead ? " (" + std::to_string(info.biWidth) + " x " + std::to_string(info.biHeight) +
                                         ", " + std::to_string(info.biBitCount) + " bits per pixel)"
                                   : "";
    if (verdict == BITMAP_LOADED) {
        printf("%s: usable%s\n", fileName, shape.c_str());
        return true;
    }
    printf("%s: not usable%s: %s\n", fileName, shape.c_str(), refusalLine(fileName, verdict, savedErrno).c_str());
    printf("  to make a usable one, run: %s\n", remedy(fileName, verdict).c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: check_picture FILE...\n");
        return EXIT_USAGE;
    }
    bool allUsable = true;
    for (int i = 1; i < argc; ++i)
        allUsable = checkFile(argv[i]) && allUsable;
    return allUsable ? EXIT_SUCCESS : EXIT_UNUSABLE;
}
