/*
 * Thin wrappers over raw system calls, plus text helpers that work in caller buffers without heap.
 * Failures follow the syscall() convention of -1 with errno, and the open, read and write wrappers
 * retry when a signal interrupts them. FixedText builds paths, while the parse functions move the
 * caller's pointer past the digits so that calls can be chained along a line.
 */
#include "SignalSafe.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace CrashDump {
namespace SignalSafe {

int openFile(const char* path, int flags, int mode)
{
    long fd;
    do {
        fd = syscall(SYS_openat, AT_FDCWD, path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return int(fd);
}

// Not retried on EINTR: Linux has released the descriptor by then, and a second close could hit
// one that another thread just opened.
int closeFile(int fd)
{
    return int(syscall(SYS_close, fd));
}

bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const long n = syscall(SYS_write, fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure, since retrying could loop forever. Short writes
        // continue where they stopped.
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// May return less than size; 0 means end of file.
long readSome(int fd, void* data, size_t size)
{
    long n;
    do {
        n = syscall(SYS_read, fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

long readFull(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        const long n = readSome(fd, p + done, size - done);
        // An error after some data is reported as a short read; -1 means that nothing was read.
        if (n < 0)
            return done > 0 ? long(done) : -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return long(done);
}

bool unlinkFile(const char* path)
{
    return syscall(SYS_unlinkat, AT_FDCWD, path, 0) == 0;
}

bool makeDir(const char* path, int mode)
{
    // An existing entry counts as success, so repeated calls are fine.
    return syscall(SYS_mkdirat, AT_FDCWD, path, mode) == 0 || errno == EEXIST;
}

bool fileExists(const char* path)
{
    return syscall(SYS_faccessat, AT_FDCWD, path, F_OK, 0) == 0;
}

long currentThreadId()
{
    return syscall(SYS_gettid);
}

long currentProcessId()
{
    return syscall(SYS_getpid);
}

int64_t monotonicMs()
{
    struct timespec ts {};
    syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &ts);
    // 5 s and 250000000 ns give 5250.
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(long ms)
{
    struct timespec ts {};
    ts.tv_sec = ms / 1000;
    // Nanoseconds must stay below one second: 1500 ms becomes 1 s and 500000000 ns. A signal can
    // end the sleep early, as the remainder is not resumed.
    ts.tv_nsec = (ms % 1000) * 1000000L;
    syscall(SYS_nanosleep, &ts, nullptr);
}

size_t length(const char* text)
{
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

bool equal(const char* a, const char* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // True only if both texts ended together: "ab" and "abc" stop at 0 against 'c'.
    return *a == *b;
}

bool startsWith(const char* text, const char* prefix)
{
    while (*prefix != 0) {
        // A text shorter than the prefix fails here on its terminator, so nothing is read beyond
        // it.
        if (*text++ != *prefix++)
            return false;
    }
    return true;
}

FixedText::FixedText(char* buffer, size_t capacity)
    : m_buffer(buffer)
    , m_capacity(capacity)
{
    if (m_capacity > 0)
        m_buffer[0] = 0;
}

FixedText& FixedText::add(char c)
{
    // Keeps room for the terminator: capacity 4 holds three characters. The text stays terminated
    // after every add.
    if (m_size + 1 < m_capacity) {
        m_buffer[m_size++] = c;
        m_buffer[m_size] = 0;
    } else {
        m_truncated = true;
    }
    return *this;
}

FixedText& FixedText::add(const char* text)
{
    while (*text != 0)
        add(*text++);
    return *this;
}

FixedText& FixedText::addDecimal(uint64_t value)
{
    char digits[24];
    int n = 0;
    // Digits come out lowest first and are added in reverse. The loop runs once even for 0, and 64
    // bits need at most 20 digits.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        add(digits[--n]);
    return *this;
}

// Pads with zeros: 0x2a with minDigits 4 gives "002a". minDigits must not exceed the 20 places of
// digits.
FixedText& FixedText::addHex(uint64_t value, int minDigits)
{
    char digits[20];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0 || n < minDigits);
    while (n > 0)
        add(digits[--n]);
    return *this;
}

// "7f10-7f20" returns 0x7f10 and leaves text at '-'. Without a digit the result is 0 and text does
// not move; a "0x" prefix is not skipped.
uint64_t parseHex(const char*& text)
{
    uint64_t value = 0;
    for (;; ++text) {
        const char c = *text;
        if (c >= '0' && c <= '9')
            value = value * 16 + uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + uint64_t(c - 'A' + 10);
        else
            return value;
    }
}

// Stops at the first non-digit like parseHex(); a value beyond 64 bits wraps.
uint64_t parseDecimal(const char*& text)
{
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + uint64_t(*text++ - '0');
    return value;
}

} // namespace SignalSafe
} // namespace CrashDump
