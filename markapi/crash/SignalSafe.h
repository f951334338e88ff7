#pragma once
// Helpers that a crash handler (and the dump child it starts) may call:
// raw system calls that no sanitizer or library wraps, fixed-size text
// building, no heap, no locks, no errno-dependent library state.
#include <cstddef>
#include <cstdint>

namespace CrashDump {
namespace SignalSafe {

int openFile(const char* path, int flags, int mode = 0);
int closeFile(int fd);
//! Whole-buffer write; false on the first failure (EINTR retried).
bool writeAll(int fd, const void* data, size_t size);
//! One read; -1 on failure (EINTR retried).
long readSome(int fd, void* data, size_t size);
//! Reads up to size bytes, until the end of the file.
long readFull(int fd, void* data, size_t size);
bool unlinkFile(const char* path);
bool makeDir(const char* path, int mode);
bool fileExists(const char* path);
long currentThreadId();
long currentProcessId();
//! Milliseconds from the monotonic clock.
int64_t monotonicMs();
void sleepMs(long ms);

size_t length(const char* text);
bool equal(const char* a, const char* b);
bool startsWith(const char* text, const char* prefix);

//! Text in a fixed buffer; what does not fit is cut, never overflows.
class FixedText
{
public:
    FixedText(char* buffer, size_t capacity);
    FixedText& add(const char* text);
    FixedText& add(char c);
    FixedText& addDecimal(uint64_t value);
    FixedText& addHex(uint64_t value, int minDigits = 1);
    const char* text() const { return m_buffer; }
    size_t size() const { return m_size; }
    bool truncated() const { return m_truncated; }

private:
    char* m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_truncated = false;
};

//! Parses a hex number at text; advances text past it.
uint64_t parseHex(const char*& text);
//! Parses a decimal number at text; advances text past it.
uint64_t parseDecimal(const char*& text);

} // namespace SignalSafe
} // namespace CrashDump
