/*
 * Parses a minidump held in memory into the fields of MinidumpSummary and formats them as text.
 * read() checks the header, walks the stream directory and takes what it needs from the exception,
 * thread list and module list streams, in whatever order they come. report() then relates the
 * instruction address to a module through moduleAt(). read() appends to modules and leaves fields
 * it does not find as they were, so each dump needs a new summary.
 */
#include "MinidumpSummary.h"

#include <QtEndian>

#include <csignal>

namespace VxMark {

namespace {

constexpr quint32 kThreadListStream = 3;
constexpr quint32 kModuleListStream = 4;
constexpr quint32 kExceptionStream = 6;
constexpr int kRipOffset = 248; // in the AMD64 thread context

// Little-endian access to the dump at byte offsets, which need not be aligned. The readers do no
// range check of their own, so has() must have covered the bytes first.
class Bytes
{
public:
    explicit Bytes(const QByteArray& b)
        : m_b(b)
    {
    }
    // The sum is taken in 64 bits: the callers pass offsets and sizes that come from 32-bit
    // fields, so it cannot wrap round and pass by mistake.
    bool has(quint64 offset, quint64 size) const { return offset + size <= quint64(m_b.size()); }
    quint16 u16(quint64 o) const { return qFromLittleEndian<quint16>(m_b.constData() + o); }
    quint32 u32(quint64 o) const { return qFromLittleEndian<quint32>(m_b.constData() + o); }
    quint64 u64(quint64 o) const { return qFromLittleEndian<quint64>(m_b.constData() + o); }
    QByteArray mid(quint64 o, quint64 n) const { return m_b.mid(int(o), int(n)); }

private:
    // A reference, not a copy: the dump must outlive this object.
    const QByteArray& m_b;
};

QString hex(quint64 v)
{
    return QStringLiteral("0x%1").arg(v, 16, 16, QLatin1Char('0'));
}

// The same code means different things for different signals, so the table is searched by both:
// code 1 is SEGV_MAPERR for SIGSEGV but FPE_INTDIV for SIGFPE. Pairs not in the table give an
// empty string.
QString signalCodeName(quint32 signal, quint32 code)
{
    struct Row
    {
        quint32 signal;
        quint32 code;
        const char* name;
    };
    static const Row kRows[] = {
        {SIGSEGV, 1, "SEGV_MAPERR, address not mapped"}, {SIGSEGV, 2, "SEGV_ACCERR, access not allowed"},
        {SIGBUS, 1, "BUS_ADRALN"}, {SIGBUS, 2, "BUS_ADRERR"}, {SIGBUS, 3, "BUS_OBJERR"},
        {SIGFPE, 1, "FPE_INTDIV"}, {SIGFPE, 2, "FPE_INTOVF"}, {SIGFPE, 3, "FPE_FLTDIV"},
        {SIGFPE, 4, "FPE_FLTOVF"}, {SIGFPE, 5, "FPE_FLTUND"}, {SIGFPE, 6, "FPE_FLTRES"},
        {SIGFPE, 7, "FPE_FLTINV"}, {SIGILL, 1, "ILL_ILLOPC"}, {SIGILL, 2, "ILL_ILLOPN"},
        {SIGILL, 5, "ILL_PRVOPC"}, {SIGSYS, 1, "SYS_SECCOMP"},
    };
    // The dump holds the code unsigned, while the codes of sent signals are zero or negative, so
    // it is compared as signed: 0xfffffffa is -6, SI_TKILL on Linux. These codes apply to any
    // signal and are tested before the table.
    if (qint32(code) == SI_USER)
        return QStringLiteral("SI_USER, sent by a process");
    if (qint32(code) == SI_TKILL)
        return QStringLiteral("SI_TKILL, raised by the program");
    for (const Row& r : kRows) {
        if (r.signal == signal && r.code == code)
            return QLatin1String(r.name);
    }
    return QString();
}

} // namespace

QString signalName(quint32 signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGABRT: return QStringLiteral("SIGABRT");
    case SIGSYS: return QStringLiteral("SIGSYS");
    default: return QString();
    }
}

bool MinidumpSummary::read(const QByteArray& dump, QString* error)
{
    const Bytes b(dump);
    if (!b.has(0, 32) || b.u32(0) != 0x504d444d) {
        *error = QStringLiteral("not a minidump (no MDMP signature)");
        return false;
    }
    const quint32 streams = b.u32(8);
    const quint32 directory = b.u32(12);
    // A directory entry takes 12 bytes (type, size, offset), so 3 streams need 36 bytes from the
    // directory's start.
    if (!b.has(directory, quint64(streams) * 12)) {
        *error = QStringLiteral("the stream directory lies outside the dump");
        return false;
    }
    bool haveException = false;
    for (quint32 i = 0; i < streams; ++i) {
        const quint64 entry = directory + quint64(i) * 12;
        const quint32 type = b.u32(entry);
        const quint32 size = b.u32(entry + 4);
        const quint32 rva = b.u32(entry + 8);
        // From here on the whole stream is known to be inside the dump, so the branches below only
        // compare with its size before they read from it.
        if (!b.has(rva, size)) {
            *error = QStringLiteral("stream %1 (type %2) lies outside the dump").arg(i).arg(type);
            return false;
        }
        // The stream is 168 bytes long: thread id and padding (8), exception record (152), then
        // size and offset of the thread context (8).
        if (type == kExceptionStream && size >= 168) {
            threadId = b.u32(rva);
            signal = b.u32(rva + 8);
            signalCode = b.u32(rva + 12);
            faultAddress = b.u64(rva + 24);
            const quint32 contextSize = b.u32(rva + 160);
            const quint32 contextRva = b.u32(rva + 164);
            // The context lies elsewhere in the dump and needs its own check. It must reach past
            // the 8 bytes at offset 248; otherwise the instruction address is not set and the read
            // still succeeds.
            if (contextSize > kRipOffset + 8 && b.has(contextRva, contextSize))
                instructionAddress = b.u64(contextRva + kRipOffset);
            haveException = true;
        } else if (type == kThreadListStream && size >= 4) {
            threadCount = int(b.u32(rva));
        } else if (type == kModuleListStream && size >= 4) {
            const quint32 count = b.u32(rva);
            // The count comes from the dump, so it is checked before the loop relies on it: 2
            // modules need 2 * 108 + 4 = 220 bytes.
            if (quint64(count) * 108 + 4 > size) {
                *error = QStringLiteral("the module list holds more modules than its stream");
                return false;
            }
            for (quint32 m = 0; m < count; ++m) {
                const quint64 at = rva + 4 + quint64(m) * 108;
                MinidumpModule module;
                module.base = b.u64(at);
                module.size = b.u32(at + 8);
                const quint32 nameRva = b.u32(at + 20);
                // The order matters: the first test covers the 4-byte length, which the second
                // test reads to check the name itself.
                if (b.has(nameRva, 4) && b.has(nameRva + 4, b.u32(nameRva))) {
                    const QByteArray name = b.mid(nameRva + 4, b.u32(nameRva));
                    // The stored length is in bytes and the text is UTF-16, so 22 bytes are 11
                    // code units.
                    module.path = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.constData()),
                                                     name.size() / 2);
                }
                const quint32 cvSize = b.u32(at + 76);
                const quint32 cvRva = b.u32(at + 80);
                // The id follows a 4-byte tag, so a 24-byte record gives a 20-byte id.
                if (cvSize > 4 && b.has(cvRva, cvSize) && b.u32(cvRva) == 0x4270454c)
                    module.buildId = b.mid(cvRva + 4, cvSize - 4);
                // A module with an unreadable name or id is still added with that field empty, so
                // that its address range can be found.
                modules.append(module);
            }
        }
    }
    if (!haveException) {
        *error = QStringLiteral("the dump has no exception record");
        return false;
    }
    return true;
}

const MinidumpModule* MinidumpSummary::moduleAt(quint64 address) const
{
    for (const MinidumpModule& m : modules) {
        // Subtracting after the first test avoids an overflow of base + size. The end is
        // exclusive: base 0x1000 with size 0x200 holds 0x11ff but not 0x1200.
        if (address >= m.base && address - m.base < m.size)
            return &m;
    }
    // The pointers returned above point into modules and hold only until that vector changes.
    return nullptr;
}

QString MinidumpSummary::report() const
{
    QString text;
    const QString name = signalName(signal);
    const QString code = signalCodeName(signal, signalCode);
    text += QStringLiteral("signal: %1%2, code %3%4\n")
                .arg(signal)
                .arg(name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name))
                .arg(qint32(signalCode))
                .arg(code.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(code));
    // Signals sent by a process (abort() raises SIGABRT) carry no fault address.
    text += qint32(signalCode) <= 0 ? QStringLiteral("address: none (the signal was sent, not a fault)\n")
                                    : QStringLiteral("address: %1\n").arg(hex(faultAddress));
    text += QStringLiteral("thread: %1 (the crashing thread; %2 threads in the dump)\n").arg(threadId).arg(threadCount);
    const MinidumpModule* module = moduleAt(instructionAddress);
    text += QStringLiteral("instruction: %1\n").arg(hex(instructionAddress));
    // The offset from the module's base does not depend on where the module was loaded.
    text += QStringLiteral("module: %1\n")
                .arg(module == nullptr ? QStringLiteral("(none)")
                                       : QStringLiteral("%1 + %2").arg(module->path, hex(instructionAddress - module->base)));
    text += QStringLiteral("modules: %1\n").arg(modules.size());
    return text;
}

} // namespace VxMark
