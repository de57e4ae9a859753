// The loader against every kind of entry a file system can put at a picture's
// name. Anything but a regular file must be turned down at once: opening a
// named pipe for reading waits for a writer, which would stall start-up for
// ever. Each load runs under a watchdog, so that such a stall fails the test
// instead of hanging the suite.
#include "app/bitmap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "bitmap_test_support.h"

namespace {

constexpr std::chrono::seconds LOAD_LIMIT{5};
constexpr int RELEASE_ATTEMPTS = 100;
constexpr std::chrono::milliseconds RELEASE_PAUSE{10};

struct Outcome {
    BitmapVerdict verdict;
    bool gotPixels;
};

#ifndef _WIN32
// A reader stuck opening a named pipe goes on once a writer opens it; the
// writer then closes, and the reader sees an empty file.
void releaseStuckReader(const std::string& path)
{
    for (int attempt = 0; attempt < RELEASE_ATTEMPTS; ++attempt) {
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            close(fd);
            return;
        }
        std::this_thread::sleep_for(RELEASE_PAUSE);
    }
}
#endif

Outcome loadWithWatchdog(const std::string& path)
{
    auto load = std::async(std::launch::async, [path] {
        BitmapInfo info{};
        unsigned char* pixels = nullptr;
        BitmapShape shape;
        BitmapVerdict verdict = readBitmap(path.c_str(), &info, &shape, &pixels);
        free(pixels);
        return Outcome{verdict, pixels != nullptr};
    });
    if (load.wait_for(LOAD_LIMIT) == std::future_status::timeout) {
        ADD_FAILURE() << "the load of " << path << " was still waiting after " << LOAD_LIMIT.count() << " s";
#ifndef _WIN32
        releaseStuckReader(path);
#endif
        if (load.wait_for(LOAD_LIMIT) == std::future_status::timeout) {
            fprintf(stderr, "the load of %s cannot be released; giving up\n", path.c_str());
            abort();
        }
    }
    return load.get();
}

std::string goodPicture(const std::string& name)
{
    return bmptest::writeTemp(name, bmptest::bmpFile(bmptest::header(4, 2, 0), bmptest::picture(4, 2).file));
}

struct KindCase {
    const char* name;
    std::string (*make)(const std::string& path);  // makes the entry at path; returns what to load
    BitmapVerdict verdict;
};

std::string makeNothing(const std::string& path)
{
    return path;
}

std::string makeDirectory(const std::string& path)
{
    std::filesystem::create_directory(path);
    return path;
}

std::string makeEmptyFile(const std::string& path)
{
    bmptest::writeTemp(std::filesystem::path(path).filename().string(), {});
    return path;
}

std::string makeRegularFile(const std::string& path)
{
    return goodPicture(std::filesystem::path(path).filename().string());
}

#ifndef _WIN32
std::string makeFifo(const std::string& path)
{
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << "mkfifo " << path;
    return path;
}

std::string makeLinkToPicture(const std::string& path)
{
    std::filesystem::create_symlink(goodPicture("link-target.bmp"), path);
    return path;
}

std::string makeDanglingLink(const std::string& path)
{
    std::filesystem::create_symlink(bmptest::tempDir() + "/gone.bmp", path);
    return path;
}

std::string makeLinkToDevZero(const std::string& path)
{
    std::filesystem::create_symlink("/dev/zero", path);
    return path;
}

std::string makeLinkToFifo(const std::string& path)
{
    std::string fifo = path + ".fifo";
    makeFifo(fifo);
    std::filesystem::create_symlink(fifo, path);
    return path;
}

std::string makeSocket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        ADD_FAILURE() << path << " is too long for a socket's name";
        return path;
    }
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << "bind " << path;
    // The name stays in the file system after the socket is closed.
    close(fd);
    return path;
}
#endif

const KindCase KIND_CASES[] = {
    {"Missing", makeNothing, BITMAP_CANNOT_OPEN},
    {"Directory", makeDirectory, BITMAP_NOT_REGULAR_FILE},
    {"EmptyFile", makeEmptyFile, BITMAP_SHORT_HEADERS},
    {"RegularFile", makeRegularFile, BITMAP_LOADED},
#ifndef _WIN32
    {"Fifo", makeFifo, BITMAP_NOT_REGULAR_FILE},
    {"LinkToFifo", makeLinkToFifo, BITMAP_NOT_REGULAR_FILE},
    {"LinkToPicture", makeLinkToPicture, BITMAP_LOADED},
    {"DanglingLink", makeDanglingLink, BITMAP_CANNOT_OPEN},
    {"LinkToDevZero", makeLinkToDevZero, BITMAP_NOT_REGULAR_FILE},
    {"UnixSocket", makeSocket, BITMAP_NOT_REGULAR_FILE},
#endif
};

void PrintTo(const KindCase& c, std::ostream* os)
{
    *os << c.name;
}

class FileKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(FileKinds, OnlyRegularFilesAreRead)
{
    const KindCase& c = GetParam();
    std::string path = c.make(bmptest::tempDir() + "/" + c.name + ".bmp");
    Outcome outcome = loadWithWatchdog(path);
    EXPECT_EQ(outcome.verdict, c.verdict);
    EXPECT_EQ(outcome.gotPixels, c.verdict == BITMAP_LOADED);
}

INSTANTIATE_TEST_SUITE_P(Loader, FileKinds, ::testing::ValuesIn(KIND_CASES),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

}  // namespace
