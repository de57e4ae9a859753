// Saves what a window shows as a binary PPM or a PNG, chosen by the file
// name's ending, for the scripts and the end-to-end tests. It reads the
// window with one XGetImage and never waits on the X server past a limit.
// Usage: capture_window WINDOW_ID|root FILE.ppm|FILE.png
//
// Xvfb keeps no backing store and composites nothing: the picture is the
// screen's pixels inside the window's rectangle, so a pop-up lying over the
// window is in it, and an unmapped window has no picture at all.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Far above a round trip to a busy local server; past it the server is stuck.
constexpr unsigned LIMIT_SECONDS = 20;
constexpr int CHANNELS = 3;

// PNG pieces: colour type 2 is 8-bit RGB; each row opens with a filter byte,
// 0 for none. Deflate's stored blocks hold at most 65535 bytes each.
constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr unsigned char PNG_BIT_DEPTH = 8;
constexpr unsigned char PNG_COLOUR_RGB = 2;
constexpr unsigned char PNG_NO_FILTER = 0;
constexpr size_t STORED_BLOCK_MAX = 65535;
// A zlib header for deflate with a 32 KB window and no preset dictionary;
// its check bits make the pair a multiple of 31.
constexpr unsigned char ZLIB_HEADER[] = {0x78, 0x01};
constexpr uint32_t ADLER_MODULUS = 65521;
constexpr uint32_t CRC_POLYNOMIAL = 0xedb88320u;

int xErrorCode = Success;

int onXError(Display*, XErrorEvent* event)
{
    xErrorCode = event->error_code;
    return 0;
}

// The only output a signal handler may safely make.
void onAlarm(int)
{
    static const char message[] = "capture_window: the X server did not answer in time\n";
    ssize_t ignored = write(STDERR_FILENO, message, sizeof message - 1);
    (void)ignored;
    _exit(1);
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The 8-bit value of the channel that MASK selects in PIXEL.
unsigned char channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    unsigned long top = mask >> shift;
    return (unsigned char)(((pixel & mask) >> shift) * 255 / top);
}

std::vector<unsigned char> toRgb(XImage* image)
{
    std::vector<unsigned char> rgb((size_t)image->width * (size_t)image->height * CHANNELS);
    size_t i = 0;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            rgb[i++] = channel(pixel, image->red_mask);
            rgb[i++] = channel(pixel, image->green_mask);
            rgb[i++] = channel(pixel, image->blue_mask);
        }
    return rgb;
}

void putBigEndian(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((unsigned char)(value >> shift));
}

uint32_t crc32(const unsigned char* data, size_t size)
{
    static uint32_t table[256];
    if (table[1] == 0)
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? CRC_POLYNOMIAL ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

void putChunk(std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
{
    putBigEndian(png, (uint32_t)data.size());
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBigEndian(png, crc32(png.data() + start, png.size() - start));
}

// Uncompressed deflate: the files are for looking at and for other tools to
// read, and stored blocks need no compressor.
std::vector<unsigned char> zlibStored(const std::vector<unsigned char>& raw)
{
    std::vector<unsigned char> out(ZLIB_HEADER, ZLIB_HEADER + sizeof ZLIB_HEADER);
    size_t done = 0;
    do {
        size_t size = raw.size() - done < STORED_BLOCK_MAX ? raw.size() - done : STORED_BLOCK_MAX;
        bool last = done + size == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back((unsigned char)(size & 0xff));
        out.push_back((unsigned char)(size >> 8));
        out.push_back((unsigned char)(~size & 0xff));
        out.push_back((unsigned char)((~size >> 8) & 0xff));
        out.insert(out.end(), raw.begin() + (long)done, raw.begin() + (long)(done + size));
        done += size;
    } while (done < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % ADLER_MODULUS;
        b = (b + a) % ADLER_MODULUS;
    }
    putBigEndian(out, (b << 16) | a);
    return out;
}

std::vector<unsigned char> encodePng(const std::vector<unsigned char>& rgb, int width, int height)
{
    std::vector<unsigned char> png(PNG_SIGNATURE, PNG_SIGNATURE + sizeof PNG_SIGNATURE);
    std::vector<unsigned char> header;
    putBigEndian(header, (uint32_t)width);
    putBigEndian(header, (uint32_t)height);
    header.insert(header.end(), {PNG_BIT_DEPTH, PNG_COLOUR_RGB, 0, 0, 0});
    putChunk(png, "IHDR", header);
    std::vector<unsigned char> raw;
    size_t row = (size_t)width * CHANNELS;
    for (size_t start = 0; start < rgb.size(); start += row) {
        raw.push_back(PNG_NO_FILTER);
        raw.insert(raw.end(), rgb.begin() + (long)start, rgb.begin() + (long)(start + row));
    }
    putChunk(png, "IDAT", zlibStored(raw));
    putChunk(png, "IEND", {});
    return png;
}

std::vector<unsigned char> encodePpm(const std::vector<unsigned char>& rgb, int width, int height)
{
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<unsigned char> ppm(header.begin(), header.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    return ppm;
}

// Written beside the target and renamed over it, so a reader never finds
// half a picture.
bool save(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::string temporary = path + ".part";
    FILE* f = fopen(temporary.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    return ok && rename(temporary.c_str(), path.c_str()) == 0;
}

int usage()
{
    fprintf(stderr, "usage: capture_window WINDOW_ID|root FILE.ppm|FILE.png\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return usage();
    std::string target = argv[1], path = argv[2];
    bool png = endsWith(path, ".png");
    if (!png && !endsWith(path, ".ppm"))
        return usage();
    char* end = nullptr;
    Window window = target == "root" ? 0 : (Window)strtoul(target.c_str(), &end, 0);
    if (target != "root" && (window == 0 || *end != '\0'))
        return usage();

    signal(SIGALRM, onAlarm);
    alarm(LIMIT_SECONDS);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "capture_window: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(onXError);
    if (window == 0)
        window = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        fprintf(stderr, "capture_window: there is no window %s\n", argv[1]);
        return 1;
    }
    if (attributes.map_state != IsViewable) {
        fprintf(stderr, "capture_window: window %s is not shown (not mapped, or inside an unmapped parent)\n", argv[1]);
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, (unsigned)attributes.width, (unsigned)attributes.height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        fprintf(stderr, "capture_window: cannot read window %s (X error %d; is it partly off the screen?)\n",
                argv[1], xErrorCode);
        return 1;
    }
    std::vector<unsigned char> rgb = toRgb(image);
    int width = image->width, height = image->height;
    XDestroyImage(image);
    XCloseDisplay(display);
    alarm(0);

    std::vector<unsigned char> bytes = png ? encodePng(rgb, width, height) : encodePpm(rgb, width, height);
    if (!save(path, bytes)) {
        fprintf(stderr, "capture_window: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
