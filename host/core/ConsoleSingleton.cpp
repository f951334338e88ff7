/*
 * Turns printf-style calls into text and passes each message to up to three outputs: the capture
 * list, stderr and a log file. log(), warning() and error() differ in their level alone and meet
 * in write(), which formats first and then takes m_mutex for the output. Settings and captured
 * entries are read and changed under the same mutex. setLogFile() also resets the cached time
 * stamp data that write() keeps between lines.
 */
#include "core/ConsoleSingleton.h"

#include <QDateTime>

#include <cstdio>
#include <vector>

namespace Core {

namespace {

// Tries a stack buffer first and goes to the heap for longer texts. vsnprintf returns the full
// length without the terminator: 511 fits in `small`, while 512 needs a second pass into 513
// bytes. A null format or a formatting error gives an empty string.
QString formatMessage(const char* format, va_list args)
{
    if (!format)
        return QString();
    char small[512];
    // The first pass uses up the list it is given, so it gets a copy and `args` stays usable for
    // the second.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (n < 0)
        return QString();
    QString text;
    if (n < int(sizeof(small))) {
        text = QString::fromUtf8(small, n);
    } else {
        std::vector<char> big(size_t(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        text = QString::fromUtf8(big.data(), n);
    }
    // write() ends each line itself, so "done\n\n" becomes "done" and leaves no blank lines;
    // captured texts are without the line ends too.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

ConsoleSingleton* ConsoleSingleton::instance()
{
    // Lives for the whole process: static destructors elsewhere may still log.
    static ConsoleSingleton* console = new ConsoleSingleton;
    return console;
}

QString ConsoleSingleton::levelPrefix(Level level)
{
    switch (level) {
    case Log: return QStringLiteral("[log] ");
    case Warning: return QStringLiteral("[warning] ");
    case Error: return QStringLiteral("[error] ");
    case Silent: break;
    }
    return QString();
}

void ConsoleSingleton::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(Log, format, args);
    va_end(args);
}

void ConsoleSingleton::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(Warning, format, args);
    va_end(args);
}

void ConsoleSingleton::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    write(Error, format, args);
    va_end(args);
}

void ConsoleSingleton::write(Level level, const char* format, va_list args)
{
    // Formatted before the lock is taken, so other threads wait for the output alone.
    const QString text = formatMessage(format, args);
    const QByteArray line = (levelPrefix(level) + text).toUtf8();

    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_capturing)
        m_captured.append(qMakePair(level, text));
    // Silent is above Error, so as the minimum it keeps log, warning and error lines off stderr.
    if (level >= m_level) {
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
    if (m_logFile.isOpen()) {
        // Local time as ISO 8601 with milliseconds and no zone, as
        // QDateTime::currentDateTime() gives it; after a change of the
        // offset (daylight saving) a second's lines may still show the old one.
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        // Zero means no lookup yet. A clock set back also forces one, as the age would otherwise
        // be negative and the old offset would stay.
        if (m_offsetCheckedMs == 0 || nowMs - m_offsetCheckedMs >= 1000 || nowMs < m_offsetCheckedMs) {
            m_offsetSeconds = QDateTime::fromMSecsSinceEpoch(nowMs).offsetFromUtc();
            m_offsetCheckedMs = nowMs;
        }
        const qint64 localMs = nowMs + qint64(m_offsetSeconds) * 1000;
        qint64 second = localMs / 1000;
        // Division rounds towards zero: for localMs = -1 it gives second 0, corrected to -1, and
        // millis becomes -1 + 1000 = 999.
        if (localMs % 1000 < 0)
            --second; // the second that holds the instant, before 1970 too
        const int millis = int(localMs - second * 1000);
        if (second != m_stampSecond) {
            // The offset is already added in, so the value is formatted as UTC; local time would
            // add it twice.
            m_stampPrefix = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::UTC)
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss."))
                                .toUtf8();
            m_stampSecond = second;
        }
        QByteArray entry;
        // The 5 covers three digits, a space and the line end.
        entry.reserve(m_stampPrefix.size() + 5 + line.size());
        entry += m_stampPrefix;
        // Padded to three digits: 47 gives '0', '4', '7'.
        entry += char('0' + millis / 100);
        entry += char('0' + millis / 10 % 10);
        entry += char('0' + millis % 10);
        entry += ' ';
        entry += line;
        entry += '\n';
        m_logFile.write(entry);
        m_logFile.flush();
    }
}

void ConsoleSingleton::setLevel(Level minimum)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_level = minimum;
}

ConsoleSingleton::Level ConsoleSingleton::level() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_level;
}

bool ConsoleSingleton::setLogFile(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_logFile.isOpen())
        m_logFile.close();
    m_logFile.setFileName(path);
    // Makes the next line written look up the offset and build its stamp prefix afresh.
    m_offsetCheckedMs = 0;
    m_stampSecond = std::numeric_limits<qint64>::min();
    if (path.isEmpty())
        return true;
    return m_logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

QString ConsoleSingleton::logFile() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The file object keeps its name after a failed open, so the name is returned just while the
    // file is open.
    return m_logFile.isOpen() ? m_logFile.fileName() : QString();
}

void ConsoleSingleton::startCapture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captured.clear();
    m_capturing = true;
}

void ConsoleSingleton::stopCapture()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_capturing = false;
}

bool ConsoleSingleton::isCapturing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_capturing;
}

void ConsoleSingleton::clearCaptured()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captured.clear();
}

QStringList ConsoleSingleton::capturedLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList lines;
    lines.reserve(m_captured.size());
    for (const auto& entry : m_captured)
        lines << entry.second;
    return lines;
}

QList<QPair<ConsoleSingleton::Level, QString>> ConsoleSingleton::capturedEntries() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_captured;
}

// Takes no lock here: capturedCount() locks m_mutex, which is not recursive, so holding it already
// would deadlock.
bool ConsoleSingleton::hasCaptured(const QString& line) const
{
    return capturedCount(line) > 0;
}

// Compares whole texts, case included, without the level prefix.
int ConsoleSingleton::capturedCount(const QString& line) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& entry : m_captured)
        n += entry.second == line ? 1 : 0;
    return n;
}

} // namespace Core
