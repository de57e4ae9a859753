// The loader against every kind of entry a file system can put at a picture's
// name. Anything but a regular file must be turned down at once: opening a
// named pipe for reading waits for a writer, which would stall start-up for
// ever. Each load runs under a watchdog, so that such a stall fails the test
// instead of hanging the suite. Where the system has open(), this binary is
// linked with --wrap=open and --wrap=fread: the first lets a test put another
// kind of entry at the name right after the loader opened it, the second
// sees whether each read the loader makes could come back empty-handed from
// a descriptor left non-blocking.
#include "app/bitmap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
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
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "bitmap_test_support.h"

#ifndef _WIN32
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" size_t __real_fread(void* buffer, size_t size, size_t count, FILE* stream);

namespace {

// What happens around the loader's open and reads. Set up before a load
// starts its thread, read after it ends.
struct OpenSpy {
    std::string path;                            // the name whose opening is watched
    void (*afterOpen)(const std::string& path);  // run after the first open of that name, whether it failed or not
    int opens;                                   // of that name, tried
    size_t reads;
    size_t nonBlockingReads;
};
OpenSpy openSpy;

}  // namespace

// Only references from objects linked statically reach here; the open mode
// is passed on only when the flags say that one was given.
extern "C" int __wrap_open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    int fd = __real_open(path, flags, mode);
    if (!openSpy.path.empty() && openSpy.path == path && ++openSpy.opens == 1 && openSpy.afterOpen != nullptr) {
        int openError = errno;
        openSpy.afterOpen(openSpy.path);
        errno = openError;
    }
    return fd;
}

extern "C" size_t __wrap_fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    ++openSpy.reads;
    int flags = fcntl(fileno(stream), F_GETFL);
    if (flags == -1 || (flags & O_NONBLOCK) != 0)
        ++openSpy.nonBlockingReads;
    return __real_fread(buffer, size, count, stream);
}
#endif

namespace {

constexpr std::chrono::seconds LOAD_LIMIT{5};
constexpr int RELEASE_ATTEMPTS = 100;
constexpr std::chrono::milliseconds RELEASE_PAUSE{10};

struct Outcome {
    BitmapVerdict verdict;
    bool gotPixels;
    int error;             // errno as the load left it
    bool descriptorsKept;  // as many descriptors open after the load as before
    int opens;             // of the name, as the open wrapper saw them
    size_t reads;
    size_t nonBlockingReads;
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

// Loads `path`; where the system has open(), `afterOpen` runs once the
// loader has tried to open that name.
Outcome loadWithWatchdog(const std::string& path, void (*afterOpen)(const std::string& path) = nullptr)
{
#ifndef _WIN32
    openSpy = OpenSpy{path, afterOpen, 0, 0, 0};
#else
    (void)afterOpen;
#endif
    int descriptors = bmptest::openDescriptors();
    auto load = std::async(std::launch::async, [path] {
        errno = 0;
        BitmapRead read = readBitmap(path.c_str());
        int error = errno;
        free(read.pixels);
        return Outcome{read.verdict, read.pixels != nullptr, error, false, 0, 0, 0};
    });
    if (load.wait_for(LOAD_LIMIT) == std::future_status::timeout) {
        ADD_FAILURE() << "the load of " << path << " was still waiting after " << LOAD_LIMIT.count() << " s";
#ifndef _WIN32
        openSpy.path.clear();
        releaseStuckReader(path);
#endif
        if (load.wait_for(LOAD_LIMIT) == std::future_status::timeout) {
            fprintf(stderr, "the load of %s cannot be released; giving up\n", path.c_str());
            abort();
        }
    }
    Outcome outcome = load.get();
    outcome.descriptorsKept = bmptest::openDescriptors() == descriptors;
#ifndef _WIN32
    outcome.opens = openSpy.opens;
    outcome.reads = openSpy.reads;
    outcome.nonBlockingReads = openSpy.nonBlockingReads;
    openSpy = OpenSpy{};
#endif
    return outcome;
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

std::string makeNothingButDevNull(const std::string&)
{
    return "/dev/null";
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
    {"DevNull", makeNothingButDevNull, BITMAP_NOT_REGULAR_FILE},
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
    EXPECT_TRUE(outcome.descriptorsKept) << "the load left a descriptor or stream open";
#ifndef _WIN32
    // A non-blocking read may come back short before the disk has answered.
    EXPECT_EQ(outcome.nonBlockingReads, 0u) << "the loader read from a non-blocking descriptor";
    if (c.verdict == BITMAP_LOADED) {
        EXPECT_GT(outcome.reads, 0u) << "the read wrapper saw none of the loader's reads";
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Loader, FileKinds, ::testing::ValuesIn(KIND_CASES),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return std::string(p.param.name); });

#ifndef _WIN32
// How a check of the loader on a terminal, made in a process of its own,
// came out; the process's exit status.
enum TerminalCheck {
    TERMINAL_LEFT_ALONE,
    NO_NEW_SESSION,
    NO_TERMINAL_PAIR,
    TERMINAL_NOT_REFUSED,
    TERMINAL_BECAME_CONTROLLING,
};

// A process that leads a session of its own and has no controlling terminal
// would take the first terminal it opens as that terminal, unless the open
// says otherwise; so would fogseek, started that way, opening a terminal at
// a picture's name.
TerminalCheck loadTerminalInNewSession()
{
    if (setsid() < 0)
        return NO_NEW_SESSION;
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return NO_TERMINAL_PAIR;
    const char* terminal = ptsname(master);
    if (terminal == nullptr)
        return NO_TERMINAL_PAIR;
    if (readBitmap(terminal).verdict != BITMAP_NOT_REGULAR_FILE)
        return TERMINAL_NOT_REFUSED;
    // /dev/tty opens only for a process with a controlling terminal.
    int controlling = open("/dev/tty", O_RDONLY | O_NOCTTY);
    if (controlling >= 0)
        return TERMINAL_BECAME_CONTROLLING;
    return TERMINAL_LEFT_ALONE;
}

TEST(Loader, RefusesATerminalWithoutTakingItForItsOwn)
{
    pid_t child = fork();
    ASSERT_GE(child, 0) << "fork";
    if (child == 0)
        _exit(loadTerminalInNewSession());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the checking process ended with status " << status;
    const char* const outcomes[] = {"the terminal was refused and left alone", "no new session could be made",
                                    "no terminal could be opened to try", "the terminal was not refused",
                                    "the terminal became the process's controlling terminal"};
    int outcome = WEXITSTATUS(status);
    ASSERT_LT(outcome, 5);
    EXPECT_EQ(outcome, TERMINAL_LEFT_ALONE) << outcomes[outcome];
}
#endif

#ifndef _WIN32
// The name is opened once and the file that open found is the one judged
// and read: another kind of entry renamed over the name right after the open
// changes nothing. Had the loader looked at the name again, it would have
// found what was renamed there, which gets another verdict every time. A
// failed open is explained by what then stands at the name, but errno stays
// the open's own.
struct SwapCase {
    const char* name;
    std::string (*make)(const std::string& path);  // what stands at the name when the loader opens it
    void (*replace)(const std::string& path);        // what is then renamed over the name
    BitmapVerdict verdict;
    int error;  // errno after a failed open; 0 when the open succeeds
};

void renamedOver(const std::string& path, std::string (*make)(const std::string& path))
{
    std::string fresh = make(path + ".new");
    if (rename(fresh.c_str(), path.c_str()) != 0)
        ADD_FAILURE() << "could not rename " << fresh << " over " << path;
}

void fifoOver(const std::string& path)
{
    renamedOver(path, makeFifo);
}

void devZeroLinkOver(const std::string& path)
{
    renamedOver(path, makeLinkToDevZero);
}

void socketOver(const std::string& path)
{
    renamedOver(path, makeSocket);
}

std::string makeThirtyTwoBitPicture(const std::string& path)
{
    bmptest::Header header = bmptest::header(4, 2, 0);
    header.bitCount = 32;
    return bmptest::writeTemp(std::filesystem::path(path).filename().string(),
                              bmptest::bmpFile(header, bmptest::depthProbePixels()));
}

void thirtyTwoBitPictureOver(const std::string& path)
{
    renamedOver(path, makeThirtyTwoBitPicture);
}

void pictureOver(const std::string& path)
{
    renamedOver(path, makeRegularFile);
}

void removed(const std::string& path)
{
    if (unlink(path.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << path;
}

const SwapCase SWAP_CASES[] = {
    {"PictureThenFifo", makeRegularFile, fifoOver, BITMAP_LOADED, 0},
    {"PictureThenLinkToDevZero", makeRegularFile, devZeroLinkOver, BITMAP_LOADED, 0},
    {"PictureThenSocket", makeRegularFile, socketOver, BITMAP_LOADED, 0},
    {"PictureThenRefusedPicture", makeRegularFile, thirtyTwoBitPictureOver, BITMAP_LOADED, 0},
    {"FifoThenPicture", makeFifo, pictureOver, BITMAP_NOT_REGULAR_FILE, 0},
    {"RefusedPictureThenPicture", makeThirtyTwoBitPicture, pictureOver, BITMAP_NOT_24_BIT, 0},
    // A socket cannot be opened (ENXIO); once it is gone, nothing stands
    // there, and looking finds no file (ENOENT), which is not why the open failed.
    {"SocketThenNothing", makeSocket, removed, BITMAP_CANNOT_OPEN, ENXIO},
};

void PrintTo(const SwapCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenamedOverAfterOpen : public ::testing::TestWithParam<SwapCase> {};

TEST_P(RenamedOverAfterOpen, TheOpenedFileIsTheOneJudgedAndRead)
{
    const SwapCase& c = GetParam();
    std::string path = c.make(bmptest::tempDir() + "/swap-" + c.name + ".bmp");
    Outcome outcome = loadWithWatchdog(path, c.replace);
    EXPECT_EQ(outcome.opens, 1) << "the loader opened the name " << outcome.opens << " times";
    EXPECT_EQ(outcome.verdict, c.verdict);
    EXPECT_EQ(outcome.gotPixels, c.verdict == BITMAP_LOADED);
    EXPECT_TRUE(outcome.descriptorsKept) << "the load left a descriptor or stream open";
    EXPECT_EQ(outcome.nonBlockingReads, 0u) << "the loader read from a non-blocking descriptor";
    if (c.error != 0) {
        EXPECT_EQ(outcome.error, c.error) << strerror(outcome.error);
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, RenamedOverAfterOpen, ::testing::ValuesIn(SWAP_CASES),
                         [](const ::testing::TestParamInfo<SwapCase>& p) { return std::string(p.param.name); });
#endif

}  // namespace
