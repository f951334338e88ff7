#pragma once
// Reads a packed crash log (log/zephrune.N.log) back into its minidump and
// checks every rule of the record format: each record is a 32-bit
// little-endian block length n and n bytes of one qCompress block (32-bit
// big-endian uncompressed length, then a zlib stream); every block holds
// 1024 dump bytes except the last, which holds 1 to 1024; the blocks
// together start with the minidump signature "MDMP". Like a stream decoder
// it keeps the first broken rule with its record number and byte offset.
#include <QByteArray>
#include <QString>

namespace VxMark {

struct CrashLogError
{
    int record = 0;      //!< 1-based record number; 0 when no error
    qint64 offset = -1;  //!< byte offset in the log of the broken field
    QString message;

    bool isError() const { return offset >= 0; }
    QString toString() const;
};

class CrashLogReader
{
public:
    static constexpr int kBlockBytes = 1024;

    //! Decodes and checks log; false at the first broken rule (see error()).
    bool read(const QByteArray& log);

    const QByteArray& dump() const { return m_dump; }
    int recordCount() const { return m_records; }
    const CrashLogError& error() const { return m_error; }

private:
    bool fail(int record, qint64 offset, const QString& message);

    QByteArray m_dump;
    int m_records = 0;
    CrashLogError m_error;
};

} // namespace VxMark
