#include "doc/ProgressJournal.h"
#include "doc/DataUpdateRecorder.h"

#include <memory>

#include "doc/BarcodeEntity.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentWriter.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/TextEntity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <cerrno>
#include <condition_variable>
#include <limits>
#include <memory>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace Doc {

namespace {

// File layout, little-endian:
//   header  "VXPJ", u32 version, 32 bytes document digest, u32 value count, u32 crc of the 44 bytes before
//   slot 0, slot 1: u64 sequence, value count x i64, u32 crc of the bytes before in the slot, u32 zero
const char kMagic[4] = {'V', 'X', 'P', 'J'};
constexpr quint32 kVersion = 1;
constexpr int kDigestSize = 32;
constexpr int kHeaderSize = 4 + 4 + kDigestSize + 4 + 4;
// More values than any document has; bounds what a damaged header can ask for.
constexpr quint32 kMaxValues = 10000000;

// Sequence, values, then checksum and padding: three values take 8 + 24 + 8 = 40 bytes.
int slotSize(int values) { return 8 + 8 * values + 8; }

quint32 crc32(const char* data, int size)
{
    static quint32 table[256] = {};
    // Entry 1 is not zero once the table is filled, so it serves as the mark that this has been
    // done.
    if (table[1] == 0) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1U) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    }
    quint32 crc = 0xFFFFFFFFU;
    for (int i = 0; i < size; ++i)
        crc = table[(crc ^ static_cast<quint8>(data[i])) & 0xFFU] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFU;
}

void putU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

void putU64(QByteArray& out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

quint64 getLE(const char* p, int bytes)
{
    quint64 v = 0;
    // Starts at the highest byte, undoing putU32() and putU64(): the bytes 34 12 (hex) give
    // 0x1234. The cast to quint8 keeps a byte above 0x7F from being sign-extended over the others.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(p[i]);
    return v;
}

// Serial numbers and file lines are the state that a mark advances; dates
// follow the clock and random codes are drawn anew.
bool isStateful(const VariableSegment& s)
{
    return s.type() == VariableSegment::Serial || s.type() == VariableSegment::FileLine;
}

// Returns the content by value, so changes to it reach the entity only through setContent(). Other
// entity types give an empty text and thus count zero values.
VariableText contentText(const Entity& entity)
{
    if (auto* text = dynamic_cast<const TextEntity*>(&entity))
        return text->content();
    if (auto* code = dynamic_cast<const BarcodeEntity*>(&entity))
        return code->content();
    return VariableText();
}

int statefulCount(const VariableText& content)
{
    int n = 0;
    for (const VariableSegment& s : content.segments())
        n += isStateful(s) ? 1 : 0;
    return n;
}

// Entities with stateful segments, in the order of the file (group members
// after their group, depth first).
void collect(const QSharedPointer<Entity>& entity, QVector<QSharedPointer<Entity>>& out)
{
    if (auto group = entity.dynamicCast<ObjectGroupEntity>()) {
        for (const QSharedPointer<Entity>& member : group->entities())
            collect(member, out);
        return;
    }
    if (statefulCount(contentText(*entity)) > 0)
        out << entity;
}

// The list shares the document's own entities, so reading it later gives their values at that
// time. The number of values can exceed the number of entities, since one text may hold several
// stateful segments.
QVector<QSharedPointer<Entity>> trackedEntities(const Document& document, int* values)
{
    QVector<QSharedPointer<Entity>> list;
    for (const QSharedPointer<Entity>& e : DocumentWriter::savedEntities(document))
        collect(e, list);
    *values = 0;
    for (const QSharedPointer<Entity>& e : list)
        *values += statefulCount(contentText(*e));
    return list;
}

void appendState(const VariableText& content, QByteArray& out)
{
    for (const VariableSegment& s : content.segments()) {
        if (s.type() == VariableSegment::Serial)
            putU64(out, static_cast<quint64>(s.serialCurrent()));
        else if (s.type() == VariableSegment::FileLine)
            putU64(out, static_cast<quint64>(static_cast<qint64>(s.fileLineIndex())));
    }
}

// Sets the stateful segments of `entity` from `values` at *at (only checks
// them when !apply); false when a value cannot be one of its segments'.
bool restoreState(Entity& entity, const QVector<qint64>& values, int* at, bool apply)
{
    // A working copy, so a check that fails partway leaves the entity as it was.
    VariableText content = contentText(entity);
    for (int i = 0; i < content.count(); ++i) {
        VariableSegment& s = content.segment(i);
        if (!isStateful(s))
            continue;
        // The position runs on across entities, so the caller must supply as many values as the
        // tracked entities have stateful segments; there is no bounds test here.
        const qint64 v = values.at((*at)++);
        if (s.type() == VariableSegment::FileLine) {
            // The file stores 64 bits but a line index is an int, so the range is checked before
            // the cast.
            if (v < 0 || v > std::numeric_limits<int>::max())
                return false;
            s.setFileLineIndex(static_cast<int>(v));
        } else {
            s.setSerialCurrent(v);
        }
    }
    if (!apply)
        return true;
    if (auto* text = dynamic_cast<TextEntity*>(&entity)) {
        text->setContent(content);
        text->rebuild();
    } else if (auto* code = dynamic_cast<BarcodeEntity*>(&entity)) {
        code->setContent(content);
        code->rebuild();
    }
    return true;
}

bool writeAll(int fd, const char* data, qint64 size, off_t offset)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, static_cast<size_t>(size - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const QByteArray& data, off_t offset)
{
    return writeAll(fd, data.constData(), data.size(), offset);
}

//! The values of a slot, without its sequence and checksum.
QByteArray slotValues(const QByteArray& slot) { return slot.mid(8, slot.size() - 16); }

// A rename changes the directory, not the file, so the directory needs its own sync for the new
// name to survive a power loss.
bool syncDirectory(const QString& filePath)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Reads errno, so it has to run before another system call can change it.
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

} // namespace

//! Writes and syncs one slot at a time on a thread of its own. The journal
//! waits for the write before it touches the file again, so the thread and
//! the journal never use the descriptor at the same time.
class ProgressJournal::Writer
{
public:
    Writer() : m_thread([this] { run(); }) {}
    ~Writer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void post(int fd, const QByteArray& slot, off_t offset)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fd = fd;
            m_slot.assign(slot.constData(), slot.constData() + slot.size());
            m_offset = offset;
            m_pending = true;
            m_failed = 0;
        }
        m_wake.notify_all();
    }
    //! Waits for the write posted last: 0 when it reached the disk (or none
    //! was posted), else its errno, answered once.
    int wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return !m_pending; });
        const int failed = m_failed;
        m_failed = 0;
        return failed;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || (m_pending && !m_writing); });
            if (!m_pending)
                return; // quit with nothing left to write
            m_writing = true;
            const int fd = m_fd;
            const std::vector<char> slot = m_slot;
            const off_t offset = m_offset;
            lock.unlock();
            const bool written = writeAll(fd, slot.data(), static_cast<qint64>(slot.size()), offset) && ::fdatasync(fd) == 0;
            const int failed = written ? 0 : (errno != 0 ? errno : EIO);
            lock.lock();
            m_writing = false;
            m_failed = failed;
            m_pending = false;
            m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake; //!< journal -> thread: a write posted, or quit
    std::condition_variable m_done; //!< thread -> journal: the write is over
    int m_fd = -1;
    std::vector<char> m_slot;
    off_t m_offset = 0;
    bool m_pending = false; //!< posted and not yet over
    bool m_writing = false;
    int m_failed = 0;
    bool m_quit = false;
    std::thread m_thread; //!< last: starts once the members above exist
};

ProgressJournal::ProgressJournal(Document* document)
    : m_document(document)
{
}

ProgressJournal::~ProgressJournal()
{
    m_writer.reset(); // waits for a write under way
    close();
}

QString ProgressJournal::pathFor(const QString& documentPath) { return documentPath + QStringLiteral(".progress"); }

QByteArray ProgressJournal::digest(const QByteArray& fileData)
{
    // The same SHA-256 as QCryptographicHash gives, through the crypto
    // library's implementation (processor instructions where there are
    // any): a document of 25 MB is hashed at its read, at the start of a
    // run and at its save, about 0.15 s each the plain way.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(fileData.constData(), static_cast<size_t>(fileData.size()), out, &size, EVP_sha256(), nullptr) != 1)
        return QCryptographicHash::hash(fileData, QCryptographicHash::Sha256);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(size));
}

ProgressJournal::Digest::Digest()
    : m_context(EVP_MD_CTX_new())
{
    if (m_context && EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
        m_context = nullptr;
    }
}

ProgressJournal::Digest::~Digest() { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context)); }

void ProgressJournal::Digest::add(const QByteArray& part)
{
    if (m_context)
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), part.constData(), static_cast<size_t>(part.size()));
    else
        m_parts.append(part);
}

QByteArray ProgressJournal::Digest::result()
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!m_context || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), out, &size) != 1)
        return QCryptographicHash::hash(m_parts, QCryptographicHash::Sha256);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(size));
}

void ProgressJournal::remove(const QString& documentPath)
{
    const QString path = pathFor(documentPath);
    if (QFile::exists(path))
        QFile::remove(path);
}

void ProgressJournal::close()
{
    if (m_writer)
        m_writer->wait(); // never close under a write; a failure was the caller's to ask for
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QByteArray ProgressJournal::stateSlot(quint64 sequence, const QList<int>& advancing, int steps) const
{
    QByteArray slot;
    slot.reserve(slotSize(m_valueCount));
    putU64(slot, sequence);
    std::vector<int> sorted(advancing.begin(), advancing.end()); // searched per entity, not scanned
    std::sort(sorted.begin(), sorted.end());
    for (const QSharedPointer<Entity>& e : m_tracked) {
        VariableText content = contentText(*e);
        if (steps > 0 && std::binary_search(sorted.begin(), sorted.end(), e->getID()) && content.hasVariable()) {
            // The content moved on as the mark will move the entity's (its
            // update advances the same segments); the copy shares no mutable
            // state with the entity, and the shape is not made, as only the
            // segments' state is kept.
            DataUpdateRecorder recorder;
            content.advance(steps, &recorder);
        }
        appendState(content, slot);
    }
    if (slot.size() != 8 + 8 * m_valueCount)
        return QByteArray();
    putU32(slot, crc32(slot.constData(), slot.size()));
    putU32(slot, 0);
    return slot;
}

bool ProgressJournal::open(QString* error)
{
    close();
    m_path = pathFor(m_document->filePath());
    m_digest = m_document->fileDigest();
    m_tracked = trackedEntities(*m_document, &m_valueCount);
    m_sequence = 1;
    if (m_valueCount == 0)
        return true;
    const auto fail = [&](const QString& path) {
        if (error)
            *error = QStringLiteral("%1: cannot write: %2").arg(path, systemError());
        close();
        return false;
    };
    // The new journal holds the current state from its first byte on the
    // disk: it is written beside and renamed over an older one, so that no
    // moment leaves a journal without a valid state (an older journal may
    // hold the state this run continued from).
    QByteArray content(kMagic, 4);
    putU32(content, kVersion);
    content.append(m_digest.leftJustified(kDigestSize, '\0', true));
    putU32(content, static_cast<quint32>(m_valueCount));
    putU32(content, crc32(content.constData(), content.size()));
    QByteArray invalid(slotSize(m_valueCount), '\0');
    invalid[0] = 1; // a zero checksum over non-zero content cannot match
    content += invalid; // slot 0
    const QByteArray first = stateSlot(m_sequence);
    content += first; // slot 1 (sequence 1)
    const QString temporary = m_path + QStringLiteral(".new");
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    const int fd = ::open(nativeTemporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(temporary);
    const bool written = writeAll(fd, content, 0) && ::fdatasync(fd) == 0;
    ::close(fd);
    const QByteArray native = QFile::encodeName(m_path);
    if (!written || ::rename(nativeTemporary.constData(), native.constData()) != 0) {
        ::unlink(nativeTemporary.constData());
        return fail(m_path);
    }
    if (!syncDirectory(m_path))
        return fail(m_path);
    m_fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0)
        return fail(m_path);
    m_onDisk = slotValues(first);
    return true;
}

bool ProgressJournal::ensureOpen(QString* error)
{
    if (m_fd < 0 || m_digest != m_document->fileDigest() || m_path != pathFor(m_document->filePath())
        || !QFile::exists(m_path))
        return open(error);
    return true;
}

bool ProgressJournal::record(QString* error)
{
    if (!m_document || m_document->filePath().isEmpty())
        return true;
    if (!waitWritten(error))
        return false;
    // A save since the last record gave the file a new state (and removed
    // the journal): start a journal for the file as it is now, holding the
    // current state.
    if (m_fd < 0 || m_digest != m_document->fileDigest() || m_path != pathFor(m_document->filePath())
        || !QFile::exists(m_path))
        return open(error);
    return writeSlot(error, {}, 0);
}

bool ProgressJournal::recordAhead(const QList<int>& advancing, int steps, QString* error)
{
    if (!m_document || m_document->filePath().isEmpty())
        return true;
    if (!waitWritten(error) || !ensureOpen(error))
        return false;
    return writeSlot(error, advancing, steps);
}

bool ProgressJournal::startRecordAhead(const QList<int>& advancing, int steps, QString* error)
{
    if (!m_document || m_document->filePath().isEmpty())
        return true;
    if (!waitWritten(error) || !ensureOpen(error))
        return false;
    if (m_valueCount == 0)
        return true;
    bool same = false;
    const QByteArray slot = nextSlot(error, advancing, steps, &same);
    if (slot.isEmpty())
        return false;
    if (same)
        return true;
    ++m_sequence;
    if (!m_writer)
        m_writer.reset(new Writer);
    m_writer->post(m_fd, slot, kHeaderSize + static_cast<off_t>(m_sequence % 2) * slotSize(m_valueCount));
    m_onDisk = slotValues(slot); // a failure is answered by waitWritten(), and the run stops
    return true;
}

bool ProgressJournal::waitWritten(QString* error)
{
    if (!m_writer)
        return true;
    const int failed = m_writer->wait();
    if (failed == 0)
        return true;
    m_onDisk.clear();
    if (error)
        *error = QStringLiteral("%1: cannot write: %2").arg(m_path, QString::fromLocal8Bit(std::strerror(failed)));
    return false;
}

QByteArray ProgressJournal::nextSlot(QString* error, const QList<int>& advancing, int steps, bool* same)
{
    const QByteArray slot = stateSlot(m_sequence + 1, advancing, steps);
    if (slot.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: the variable data changed its form during the run").arg(m_path);
        return slot;
    }
    *same = slotValues(slot) == m_onDisk;
    return slot;
}

bool ProgressJournal::writeSlot(QString* error, const QList<int>& advancing, int steps)
{
    if (m_valueCount == 0)
        return true;
    bool same = false;
    const QByteArray slot = nextSlot(error, advancing, steps, &same);
    if (slot.isEmpty())
        return false;
    if (same)
        return true; // the disk holds this state already
    ++m_sequence;
    const off_t offset = kHeaderSize + static_cast<off_t>(m_sequence % 2) * slotSize(m_valueCount);
    if (!writeAll(m_fd, slot, offset) || ::fdatasync(m_fd) != 0) {
        if (error)
            *error = QStringLiteral("%1: cannot write: %2").arg(m_path, systemError());
        m_onDisk.clear();
        return false;
    }
    m_onDisk = slotValues(slot);
    return true;
}

// fileData must be the bytes the document was read from, as their digest decides whether the
// journal belongs to it. A missing or unreadable journal returns false without a note; a rejected
// one explains itself if note is given.
bool ProgressJournal::apply(Document& document, const QByteArray& fileData, QString* note)
{
    const QString path = pathFor(document.filePath());
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(kHeaderSize);
    // The length is tested first because the later conditions read at fixed offsets in the 48
    // bytes.
    if (header.size() != kHeaderSize || !header.startsWith(QByteArray(kMagic, 4))
        || getLE(header.constData() + kHeaderSize - 4, 4) != crc32(header.constData(), kHeaderSize - 4)
        || getLE(header.constData() + 4, 4) != kVersion) {
        if (note)
            *note = QStringLiteral("%1: not a progress journal; ignored").arg(path);
        return false;
    }
    if (header.mid(8, kDigestSize) != digest(fileData)) {
        if (note)
            *note = QStringLiteral("%1: belongs to another state of the document; ignored").arg(path);
        return false;
    }
    const quint32 count = static_cast<quint32>(getLE(header.constData() + 8 + kDigestSize, 4));
    int expected = 0;
    QVector<QSharedPointer<Entity>> tracked = trackedEntities(document, &expected);
    // The limit is tested before the cast to int and also keeps the slot size in range: 10000000
    // values take about 80 MB.
    if (count > kMaxValues || static_cast<int>(count) != expected) {
        if (note)
            *note = QStringLiteral("%1: does not match the document's variable data; ignored").arg(path);
        return false;
    }
    const int size = slotSize(static_cast<int>(count));
    quint64 bestSequence = 0;
    QByteArray best;
    for (int i = 0; i < 2; ++i) {
        const QByteArray slot = file.read(size);
        if (slot.size() != size)
            break;
        const int body = size - 8;
        // A slot that was never filled or only partly written fails here and the other one can
        // still be used.
        if (getLE(slot.constData() + body, 4) != crc32(slot.constData(), body))
            continue;
        const quint64 sequence = getLE(slot.constData(), 8);
        // The later record wins: of sequences 4 and 3 the 4 is taken, but if its slot is damaged,
        // 3 is.
        if (sequence > bestSequence) {
            bestSequence = sequence;
            best = slot;
        }
    }
    if (best.isEmpty())
        return false; // started, no mark recorded yet
    QVector<qint64> values;
    values.reserve(static_cast<int>(count));
    for (quint32 i = 0; i < count; ++i)
        values << static_cast<qint64>(getLE(best.constData() + 8 + 8 * i, 8));
    // The first pass only checks the values and the second sets them, so a value refused in the
    // check leaves the whole document untouched. The position starts again at 0 for each pass.
    for (bool applying : {false, true}) {
        int at = 0;
        for (const QSharedPointer<Entity>& e : tracked) {
            if (!restoreState(*e, values, &at, applying)) {
                if (note)
                    *note = QStringLiteral("%1: holds values the document cannot take; ignored").arg(path);
                return false;
            }
        }
    }
    document.setUpdated(true);
    document.setProgressRestored(true);
    return true;
}

} // namespace Doc
