#pragma once

#include "core/CoreExport.h"

#include <QFile>
#include <QList>
#include <limits>
#include <mutex>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdarg>

namespace Core {

// printf-style message lines to stderr (with a level prefix) and optionally a
// log file. Tests capture the formatted lines and assert on their texts.
// Called from every thread; all members are guarded by m_mutex.
class VXCORE_EXPORT ConsoleSingleton
{
public:
    enum Level { Log = 0, Warning = 1, Error = 2, Silent = 3 };

    static ConsoleSingleton* instance();

    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Lines below `minimum` are not written to stderr (default Warning); the
    // log file and the capture see every line.
    void setLevel(Level minimum);
    Level level() const;
    // Appends every line, with a time stamp, to this file; empty = none.
    bool setLogFile(const QString& path);
    QString logFile() const;

    // Capture of every formatted message, without prefix. startCapture clears
    // what an earlier capture held.
    void startCapture();
    void stopCapture();
    bool isCapturing() const;
    void clearCaptured();
    QStringList capturedLines() const;
    QList<QPair<Level, QString>> capturedEntries() const;
    bool hasCaptured(const QString& line) const;
    int capturedCount(const QString& line) const;

    static QString levelPrefix(Level level);

    ConsoleSingleton(const ConsoleSingleton&) = delete;
    ConsoleSingleton& operator=(const ConsoleSingleton&) = delete;

private:
    ConsoleSingleton() = default;
    void write(Level level, const char* format, va_list args);

    mutable std::mutex m_mutex;
    Level m_level = Warning;
    QFile m_logFile;
    // Offset of local time from UTC for the log's time stamps, looked up
    // at most once a second (a lookup reads the time zone every time).
    qint64 m_offsetCheckedMs = 0;
    int m_offsetSeconds = 0;
    // The stamp's text up to its milliseconds for the local second
    // m_stampSecond: made once a second rather than at every line.
    qint64 m_stampSecond = std::numeric_limits<qint64>::min();
    QByteArray m_stampPrefix;
    bool m_capturing = false;
    QList<QPair<Level, QString>> m_captured;
};

} // namespace Core
