/*
 * Walks a packed log record by record, checks each length before using it, and appends the decoded
 * bytes to one dump. The walk stops at the first broken rule, which fail() stores for error(); the
 * dump and the record count then still hold what was decoded before it. Each read() starts from
 * cleared results, so one reader can take several logs in turn.
 */
#include "CrashLogReader.h"

#include <QtEndian>

#include <cstring>
#include <zlib.h>

namespace VxMark {

QString CrashLogError::toString() const
{
    return QStringLiteral("record %1 at byte %2: %3").arg(record).arg(offset).arg(message);
}

bool CrashLogReader::fail(int record, qint64 offset, const QString& message)
{
    m_error.record = record;
    m_error.offset = offset;
    m_error.message = message;
    return false;
}

bool CrashLogReader::read(const QByteArray& log)
{
    m_dump.clear();
    m_records = 0;
    m_error = CrashLogError();
    if (log.isEmpty())
        return fail(1, 0, QStringLiteral("the log is empty"));

    const qint64 size = log.size();
    qint64 offset = 0;
    int previousBytes = kBlockBytes;
    qint64 previousOffset = 0;
    while (offset < size) {
        const int record = m_records + 1;
        // A short block is legal only at the end, and that it is not the end shows only when
        // another record follows. So the check runs one round late and blames the previous record:
        // blocks of 1024, 452 and 1024 bytes fail in the third round with an error for record 2.
        if (previousBytes != kBlockBytes)
            return fail(record - 1, previousOffset, QStringLiteral("holds %1 bytes, fewer than %2, but is not the "
                                                                   "last record")
                                                        .arg(previousBytes)
                                                        .arg(kBlockBytes));
        if (size - offset < 4)
            return fail(record, offset, QStringLiteral("the block length needs 4 bytes, %1 left").arg(size - offset));
        const quint32 blockBytes = qFromLittleEndian<quint32>(log.constData() + offset);
        const qint64 block = offset + 4;
        if (blockBytes < 4 + 6) // length, then at least zlib's header and check value
            return fail(record, offset, QStringLiteral("block length %1 is too short for a compressed block")
                                            .arg(blockBytes));
        if (qint64(blockBytes) > size - block)
            return fail(record, offset, QStringLiteral("block of %1 bytes runs past the end of the log (%2 left)")
                                            .arg(blockBytes)
                                            .arg(size - block));
        const quint32 declared = qFromBigEndian<quint32>(log.constData() + block);
        if (declared == 0 || declared > quint32(kBlockBytes))
            return fail(record, block, QStringLiteral("block declares %1 uncompressed bytes; blocks hold 1 to %2")
                                           .arg(declared)
                                           .arg(kBlockBytes));
        // One byte more than declared, so that a stream that decodes longer shows.
        unsigned char out[kBlockBytes + 1];
        uLongf outBytes = sizeof out;
        const int z = uncompress(out, &outBytes, reinterpret_cast<const Bytef*>(log.constData() + block + 4),
                                 uLong(blockBytes - 4));
        // Z_BUF_ERROR with a full buffer means a stream that goes on past 1025 bytes, not a
        // damaged one, so it passes on to the length message below as "more than 1024".
        if (z != Z_OK && !(z == Z_BUF_ERROR && outBytes == sizeof out))
            return fail(record, block + 4, QStringLiteral("the zlib stream does not decode (%1)")
                                               .arg(QString::fromLatin1(zError(z))));
        if (z != Z_OK || outBytes != declared)
            return fail(record, block + 4, QStringLiteral("the zlib stream decodes to %1%2 bytes, not the %3 declared")
                                               .arg(z == Z_OK ? QString() : QStringLiteral("more than "))
                                               .arg(z == Z_OK ? qulonglong(outBytes) : qulonglong(kBlockBytes))
                                               .arg(declared));
        // The length is tested first because a block may hold fewer than 4 bytes, and memcmp would
        // then read bytes that were never written.
        if (m_records == 0 && (outBytes < 4 || memcmp(out, "MDMP", 4) != 0))
            return fail(record, block + 4, QStringLiteral("the first block does not start a minidump "
                                                          "(no MDMP signature)"));
        m_dump.append(reinterpret_cast<const char*>(out), int(outBytes));
        previousBytes = int(outBytes);
        previousOffset = offset;
        ++m_records;
        // blockBytes counts from after the length field: a length of 500 at offset 0 puts the next
        // record at 504.
        offset = block + blockBytes;
    }
    return true;
}

} // namespace VxMark
