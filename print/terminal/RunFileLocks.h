#pragma once
// The files a print run owns while it runs: its document and every history
// file it records into. Each is held by an OS record lock (fcntl) on a lock
// file beside it, FILE.lock, so that the lock ends with the process that
// holds it, also when it is killed. The lock file carries the holder's
// process id for people; the holder reported to a refused run is the one
// the kernel names.
//
// Beside the file, not on it: the history database keeps its own fcntl locks
// on its file, and a process closing any descriptor of a file drops every
// fcntl lock it holds on it; the document is saved by replacing its file.
#include "print/PrintExport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Print {

class VXPRINT_EXPORT RunFileLocks {
public:
    RunFileLocks() = default;
    ~RunFileLocks();
    RunFileLocks(const RunFileLocks&) = delete;
    RunFileLocks& operator=(const RunFileLocks&) = delete;

    //! The lock file of path: path + ".lock".
    static QString lockPathFor(const QString& path);

    //! Locks path (a file already locked here is kept). False when another
    //! process holds it; error then names the file and the process. A lock
    //! file that cannot be made (a folder that does not exist or is read
    //! only) is no refusal: nothing is locked and warning says why.
    bool acquire(const QString& path, QString* error, QString* warning);
    //! Unlocks every file and removes their lock files.
    void release();

    bool holds(const QString& path) const;
    //! The locked files, in the order they were locked.
    QStringList files() const;
    bool isEmpty() const { return m_locks.isEmpty(); }

private:
    struct Lock {
        QString path;     //!< the file, absolute and clean
        QString lockPath; //!< its lock file
        int fd = -1;
    };
    QList<Lock> m_locks;
};

} // namespace Print
