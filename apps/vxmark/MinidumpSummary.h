#pragma once
// What `vxmark crash info` tells of a minidump: the signal and its code, the
// fault address, the crashing thread, the instruction address with the
// module that holds it, and the threads and modules in the dump. Reads only
// the streams it needs and checks every offset against the dump's size.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace VxMark {

struct MinidumpModule
{
    quint64 base = 0;
    quint64 size = 0;
    QString path;
    QByteArray buildId;
};

struct MinidumpSummary
{
    quint32 signal = 0;
    quint32 signalCode = 0;
    quint64 faultAddress = 0;
    quint32 threadId = 0;
    quint64 instructionAddress = 0;
    int threadCount = 0;
    QVector<MinidumpModule> modules;

    //! False with a reason in error when a needed stream is missing or broken.
    bool read(const QByteArray& dump, QString* error);
    //! The module whose range holds address, or null.
    const MinidumpModule* moduleAt(quint64 address) const;
    //! The readable report, one "key: value" line each.
    QString report() const;
};

//! "SIGSEGV" for 11 and so on; empty for signals without a name here.
QString signalName(quint32 signal);

} // namespace VxMark
