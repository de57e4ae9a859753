// Opens a file by name for reading, on each platform's terms, so that only a
// regular file is ever read: the bitmap loader's way in from the file system.
#pragma once

#include <cstdint>
#include <cstdio>

enum FileOpening {
    FILE_OPENED,
    FILE_CANNOT_OPEN,       // no such file, or no permission to reach or read it
    FILE_NOT_REGULAR_FILE,  // a directory, pipe, device or socket
};

struct OpenedFile {
    FileOpening opening;
    FILE* stream;    // on FILE_OPENED, a binary stream the caller closes; otherwise null
    int64_t length;  // on FILE_OPENED, the file's length in bytes, as the open handle gives it
};

// Opens `fileName` once and judges what it turned out to be on that handle,
// so that nothing put in its place afterwards is read instead. Nothing is
// left open unless the file opened. When the open itself fails, errno stays
// as it left it, for a caller that explains the refusal.
OpenedFile openRegularFile(const char* fileName);

// Whether anything at all stands at `path`, a dangling link included, so
// that a tool never suggests writing where something already is.
bool nameTaken(const char* path);
