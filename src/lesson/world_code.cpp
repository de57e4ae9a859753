// The world code's layout, in bytes: a version, the seeker's and the
// target's x and z, a flag byte (bit 0: fog of war), the crates and the
// fogged cells a bit a cell, the steps taken, replans and walk cost as
// unsigned 7-bit groups, then a CRC-32 of all that before it. The bytes go
// out six bits a character, with no padding.
#include "lesson/world_code.h"

#include <cstring>

#include "lesson/history.h"
#include "lesson/lesson.h"

namespace {

constexpr uint8_t CODE_VERSION = 1;
constexpr uint8_t FLAG_FOG_OF_WAR = 1;
constexpr int CHECK_BYTES = 4;
constexpr int COUNT_FIELDS = 3;
// A count's 7-bit groups: five hold any 32-bit value.
constexpr int COUNT_GROUPS = 5;
constexpr int GROUP_BITS = 7;
constexpr uint32_t GROUP_MASK = 0x7f;
constexpr uint32_t MORE_GROUPS = 0x80;
constexpr int HEADER_BYTES = 6;
constexpr int BYTES_CAPACITY = HEADER_BYTES + 2 * CELL_BITS_BYTES + COUNT_FIELDS * COUNT_GROUPS + CHECK_BYTES;

constexpr int CHAR_BITS = 6;
constexpr int BYTE_BITS = 8;
constexpr uint32_t CHAR_MASK = 0x3f;
constexpr uint32_t BYTE_MASK = 0xff;
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
static_assert(sizeof ALPHABET - 1 == 1 << CHAR_BITS, "one character for every six bits");

constexpr uint32_t CRC_POLYNOMIAL = 0xedb88320;
constexpr uint32_t CRC_START = 0xffffffff;

char buffer[CODE_CAPACITY];
int bufferLength;

// CRC-32 as in zip and PNG: every burst of up to 32 changed bits is caught,
// so every changed character is.
uint32_t crc32(const uint8_t* bytes, int count)
{
    uint32_t crc = CRC_START;
    for (int i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < BYTE_BITS; ++bit)
            crc = (crc & 1) != 0 ? (crc >> 1) ^ CRC_POLYNOMIAL : crc >> 1;
    }
    return ~crc;
}

// A byte array written or read front to back.
struct Bytes {
    uint8_t data[BYTES_CAPACITY];
    int length;
    int read;
    bool overrun;
};

void putByte(Bytes& b, uint32_t value)
{
    b.data[b.length++] = static_cast<uint8_t>(value & BYTE_MASK);
}

uint32_t takeByte(Bytes& b)
{
    if (b.read >= b.length) {
        b.overrun = true;
        return 0;
    }
    return b.data[b.read++];
}

void putCount(Bytes& b, int32_t count)
{
    auto value = static_cast<uint32_t>(count);
    while (value > GROUP_MASK) {
        putByte(b, (value & GROUP_MASK) | MORE_GROUPS);
        value >>= GROUP_BITS;
    }
    putByte(b, value);
}

// One count, refused (OVERRUN) when it runs past the bytes, takes more
// groups than its value needs, or does not fit 31 bits: each count has one
// spelling, and a negative one none.
int32_t takeCount(Bytes& b)
{
    uint64_t value = 0;
    for (int group = 0; group < COUNT_GROUPS; ++group) {
        uint32_t byte = takeByte(b);
        value |= static_cast<uint64_t>(byte & GROUP_MASK) << (group * GROUP_BITS);
        if ((byte & MORE_GROUPS) == 0) {
            bool padded = group > 0 && (byte & GROUP_MASK) == 0;
            if (padded || value > INT32_MAX)
                b.overrun = true;
            return static_cast<int32_t>(value & INT32_MAX);
        }
    }
    b.overrun = true;
    return 0;
}

void putCells(Bytes& b, const uint8_t (&cells)[CELL_BITS_BYTES])
{
    for (uint8_t byte : cells)
        putByte(b, byte);
}

void takeCells(Bytes& b, uint8_t (&cells)[CELL_BITS_BYTES])
{
    for (uint8_t& byte : cells)
        byte = static_cast<uint8_t>(takeByte(b));
}

void putCheck(Bytes& b)
{
    uint32_t crc = crc32(b.data, b.length);
    for (int i = 0; i < CHECK_BYTES; ++i)
        putByte(b, crc >> (i * BYTE_BITS));
}

bool checkHolds(const Bytes& b)
{
    if (b.length < CHECK_BYTES)
        return false;
    int body = b.length - CHECK_BYTES;
    uint32_t stored = 0;
    for (int i = 0; i < CHECK_BYTES; ++i)
        stored |= static_cast<uint32_t>(b.data[body + i]) << (i * BYTE_BITS);
    return stored == crc32(b.data, body);
}

int alphabetIndex(char c)
{
    const char* found = c != '\0' ? strchr(ALPHABET, c) : nullptr;
    return found != nullptr ? static_cast<int>(found - ALPHABET) : -1;
}

// Six bits a character into bytes: false for a character outside the
// alphabet, a length that no whole bytes give, too many bytes, or a last
// character whose spare bits are not zero (each code has one spelling).
bool charsToBytes(const char* code, int length, Bytes& b)
{
    uint32_t bits = 0;
    int held = 0;
    for (int i = 0; i < length; ++i) {
        int index = alphabetIndex(code[i]);
        if (index < 0)
            return false;
        bits = (bits << CHAR_BITS) | static_cast<uint32_t>(index);
        held += CHAR_BITS;
        if (held >= BYTE_BITS) {
            held -= BYTE_BITS;
            if (b.length >= BYTES_CAPACITY)
                return false;
            putByte(b, bits >> held);
            bits &= (1U << held) - 1;
        }
    }
    return held < CHAR_BITS && bits == 0;
}

int bytesToChars(const Bytes& b, char* out)
{
    int length = 0;
    uint32_t bits = 0;
    int held = 0;
    for (int i = 0; i < b.length; ++i) {
        bits = (bits << BYTE_BITS) | b.data[i];
        held += BYTE_BITS;
        while (held >= CHAR_BITS) {
            held -= CHAR_BITS;
            out[length++] = ALPHABET[(bits >> held) & CHAR_MASK];
        }
        bits &= (1U << held) - 1;
    }
    if (held > 0)
        out[length++] = ALPHABET[(bits << (CHAR_BITS - held)) & CHAR_MASK];
    return length;
}

// The fields after the version, as the layout has them; false when the
// bytes end early, run on after the counts, or hold unknown flags.
bool readFields(Bytes& b, WorldState& s)
{
    s.seeker.x = static_cast<int32_t>(takeByte(b));
    s.seeker.z = static_cast<int32_t>(takeByte(b));
    s.target.x = static_cast<int32_t>(takeByte(b));
    s.target.z = static_cast<int32_t>(takeByte(b));
    uint32_t flags = takeByte(b);
    s.fogOfWar = (flags & FLAG_FOG_OF_WAR) != 0;
    takeCells(b, s.crates);
    takeCells(b, s.fogged);
    s.counts.stepsTaken = takeCount(b);
    s.counts.replans = takeCount(b);
    s.counts.walkCost = takeCount(b);
    s.counts.lastStep = NO_STEP;
    return !b.overrun && (flags & ~static_cast<uint32_t>(FLAG_FOG_OF_WAR)) == 0 && b.read == b.length - CHECK_BYTES;
}

}  // namespace

int encodeState(const WorldState& state, char* out)
{
    Bytes b{};
    putByte(b, CODE_VERSION);
    putByte(b, static_cast<uint32_t>(state.seeker.x));
    putByte(b, static_cast<uint32_t>(state.seeker.z));
    putByte(b, static_cast<uint32_t>(state.target.x));
    putByte(b, static_cast<uint32_t>(state.target.z));
    putByte(b, state.fogOfWar ? FLAG_FOG_OF_WAR : 0);
    putCells(b, state.crates);
    putCells(b, state.fogged);
    putCount(b, state.counts.stepsTaken);
    putCount(b, state.counts.replans);
    putCount(b, state.counts.walkCost);
    putCheck(b);
    return bytesToChars(b, out);
}

CodeResult decodeState(const char* code, int length, WorldState& state)
{
    if (length <= 0)
        return CODE_EMPTY;
    Bytes b{};
    if (!charsToBytes(code, length, b))
        return CODE_MALFORMED;
    if (!checkHolds(b))
        return CODE_DAMAGED;
    if (takeByte(b) != CODE_VERSION)
        return CODE_MALFORMED;
    WorldState read{};
    if (!readFields(b, read))
        return CODE_MALFORMED;
    if (!stateSound(read))
        return CODE_IMPOSSIBLE;
    state = read;
    return CODE_OPENED;
}

int lessonCodeLength()
{
    bufferLength = encodeState(captureState(), buffer);
    return bufferLength;
}

int lessonCodeChar(int i)
{
    if (i < 0 || i >= bufferLength)
        return -1;
    return static_cast<unsigned char>(buffer[i]);
}

void lessonCodeClear()
{
    bufferLength = 0;
}

bool lessonCodePut(int charCode)
{
    constexpr int LAST_ASCII = 0x7f;
    if (bufferLength >= CODE_CAPACITY)
        return false;
    // A character past ASCII is kept as one no code holds, so that the code
    // reads as malformed rather than as its other characters run together.
    buffer[bufferLength++] = charCode > 0 && charCode <= LAST_ASCII ? static_cast<char>(charCode) : '\0';
    return true;
}

int lessonCodeOpen()
{
    WorldState state{};
    CodeResult result = decodeState(buffer, bufferLength, state);
    if (result != CODE_OPENED)
        return result;
    applyState(state);
    historyPush();
    return result;
}
