#include "print/terminal/RunFileLocks.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Print {

namespace {

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

struct flock wholeFile(short type)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

//! The process that holds a write lock on fd's file, 0 when none is known.
pid_t holderOf(int fd)
{
    struct flock probe = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type == F_UNLCK)
        return 0;
    return probe.l_pid;
}

//! The lock file still is the one at its path (a holder that released it
//! removes it; a lock taken on a removed file protects nothing).
bool stillAtPath(int fd, const QByteArray& lockPath)
{
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::stat(lockPath.constData(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

//! One name per file, whatever way it was named: the folder with its links
//! resolved (the file itself may not exist yet), then the file's name.
QString fileKey(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QDir::cleanPath(info.absoluteFilePath());
    return QDir(folder).filePath(info.fileName());
}

} // namespace

RunFileLocks::~RunFileLocks() { release(); }

QString RunFileLocks::lockPathFor(const QString& path) { return path + QStringLiteral(".lock"); }

bool RunFileLocks::holds(const QString& path) const
{
    const QString wanted = fileKey(path);
    for (const Lock& lock : m_locks) {
        if (lock.path == wanted)
            return true;
    }
    return false;
}

QStringList RunFileLocks::files() const
{
    QStringList paths;
    for (const Lock& lock : m_locks)
        paths << lock.path;
    return paths;
}

bool RunFileLocks::acquire(const QString& path, QString* error, QString* warning)
{
    if (path.isEmpty() || holds(path))
        return true;
    Lock lock;
    lock.path = fileKey(path);
    lock.lockPath = lockPathFor(lock.path);
    const QByteArray lockPath = QFile::encodeName(lock.lockPath);
    // A few rounds: the holder may remove its lock file between our open and our lock.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int code = errno;
            if (warning)
                *warning = QStringLiteral("%1 is not locked against a second run: cannot make %2: %3")
                               .arg(QDir::toNativeSeparators(lock.path), QDir::toNativeSeparators(lock.lockPath),
                                    systemError(code));
            return true;
        }
        struct flock request = wholeFile(F_WRLCK);
        if (::fcntl(fd, F_SETLK, &request) != 0) {
            const int code = errno;
            if (code != EACCES && code != EAGAIN) {
                ::close(fd);
                if (warning)
                    *warning = QStringLiteral("%1 is not locked against a second run: cannot lock %2: %3")
                                   .arg(QDir::toNativeSeparators(lock.path), QDir::toNativeSeparators(lock.lockPath),
                                        systemError(code));
                return true;
            }
            const pid_t holder = holderOf(fd);
            ::close(fd);
            if (error) {
                *error = QStringLiteral("%1 is in use by another run (process %2, lock %3)")
                             .arg(QDir::toNativeSeparators(lock.path),
                                  holder > 0 ? QString::number(holder) : QStringLiteral("unknown"),
                                  QDir::toNativeSeparators(lock.lockPath));
            }
            return false;
        }
        if (!stillAtPath(fd, lockPath)) {
            ::close(fd);
            continue;
        }
        const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), static_cast<size_t>(pid.size())) < 0) {
            // The process id in the file is for people only; the lock holds without it.
        }
        lock.fd = fd;
        m_locks.append(lock);
        return true;
    }
    if (warning)
        *warning = QStringLiteral("%1 is not locked against a second run: its lock file %2 keeps being replaced")
                       .arg(QDir::toNativeSeparators(lock.path), QDir::toNativeSeparators(lock.lockPath));
    return true;
}

void RunFileLocks::release()
{
    // Removed while still locked, so that nobody takes a lock on a file
    // that is about to go (see stillAtPath).
    for (const Lock& lock : m_locks) {
        ::unlink(QFile::encodeName(lock.lockPath).constData());
        ::close(lock.fd);
    }
    m_locks.clear();
}

} // namespace Print
