/*
 * Keeps the station's secret in a file of the application directory. load() first tries to create
 * that file with fresh random hex, or learns that it already exists; both ways then go through the
 * same mode check and read, so the token handed out is what the file holds.
 */
#include "StationToken.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Serve {

namespace {

// A multiple of 4, as it is filled as 32-bit words: 24 bytes are 6 words and give 48 hex digits.
const int kTokenBytes = 24;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString StationToken::path()
{
    return QDir(Core::Settings::instance()->applicationDirPath()).filePath(QStringLiteral("station.token"));
}

bool StationToken::load(QString* token, QString* error)
{
    const QString file = path();
    const QByteArray name = QFile::encodeName(file);
    // O_EXCL lets the create succeed only when there is no file, so an existing token is not
    // overwritten; that case comes back as EEXIST and goes on to the read.
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        quint32 words[kTokenBytes / 4];
        QRandomGenerator::system()->fillRange(words);
        const QByteArray text = QByteArray(reinterpret_cast<const char*>(words), kTokenBytes).toHex() + '\n';
        const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
        // Taken before close() and unlink(), which may change errno.
        const QString reason = systemError();
        ::close(fd);
        if (!written) {
            ::unlink(name.constData());
            *error = QStringLiteral("cannot write the station token %1: %2").arg(file, reason);
            return false;
        }
        Core::ConsoleSingleton::instance()->log("StationToken:: made %s (mode 0600)", qPrintable(file));
    } else if (errno != EEXIST) {
        *error = QStringLiteral("cannot make the station token %1: %2").arg(file, systemError());
        return false;
    }
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        *error = QStringLiteral("cannot read the station token %1: %2").arg(file, systemError());
        return false;
    }
    // Any group or other bit counts: 0640 & 077 is 040, so the file is narrowed, while 0600 gives
    // 0.
    if ((info.st_mode & 077) != 0) {
        Core::ConsoleSingleton::instance()->warning("StationToken:: %s could be read by others (mode %o); now 0600",
                                                    qPrintable(file), unsigned(info.st_mode & 0777));
        ::chmod(name.constData(), 0600);
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the station token %1: %2").arg(file, in.errorString());
        return false;
    }
    *token = QString::fromUtf8(in.readAll()).trimmed();
    // Counted after trimming, so the line end written above does not add to the length.
    if (token->size() < 16) {
        *error = QStringLiteral("the station token %1 is shorter than 16 characters; delete it to get a new one").arg(file);
        return false;
    }
    return true;
}

} // namespace Serve
