/*
 * Prints the texts of finished marks and keeps the count, elapsed time and estimate beside them.
 * On a terminal, markDone() erases the progress line, writes the contents in its place and draws
 * the progress again below; elsewhere it appends plain lines, limited by the time of the last one.
 * start() has to come first, because the progress output reads the clock without checking it.
 */
#include "MarkProgress.h"

namespace VxMark {

namespace {

const char* kClearLine = "\r\033[K";

QString seconds(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

MarkProgress::MarkProgress(std::FILE* out, bool terminal, int total)
    : m_out(out)
    , m_terminal(terminal)
    , m_total(total)
{
}

void MarkProgress::start()
{
    m_clock.start();
    if (m_terminal)
        drawLine();
}

void MarkProgress::markDone(int done, const QString& contents)
{
    m_done = done;
    // The contents are written as they are, not copied into the line: the
    // contents of a large document are megabytes.
    const QString head = contents.isEmpty() ? QStringLiteral("mark %1\n").arg(done) : QStringLiteral("mark %1: ").arg(done);
    // The flush waits while contents are still to follow, so the line goes out whole with its
    // newline.
    if (m_terminal)
        write(QLatin1String(kClearLine) + head, contents.isEmpty());
    else
        write(head, contents.isEmpty());
    if (!contents.isEmpty()) {
        write(contents, false);
        write(QStringLiteral("\n"));
    }
    if (m_terminal) {
        drawLine();
        return;
    }
    const qint64 now = m_clock.elapsed();
    // The first mark and the last one print regardless of the interval. Marks at 200, 700 and 1200
    // ms give lines at 200 and 1200.
    if (m_lastPlainMs < 0 || now - m_lastPlainMs >= 1000 || (m_total > 0 && done >= m_total)) {
        m_lastPlainMs = now;
        write(progressText(done, m_total, now) + QLatin1Char('\n'));
    }
}

void MarkProgress::refresh()
{
    if (m_terminal)
        drawLine();
}

void MarkProgress::finish()
{
    // The flag makes a second finish() write nothing.
    if (m_terminal && m_lineShown) {
        write(QLatin1String(kClearLine));
        m_lineShown = false;
    }
}

qint64 MarkProgress::elapsedMs() const
{
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

QString MarkProgress::progressText(int done, int total, qint64 elapsedMs)
{
    QString text = total > 0 ? QStringLiteral("marks %1/%2").arg(done).arg(total) : QStringLiteral("marks %1").arg(done);
    text += QStringLiteral("  elapsed ") + seconds(elapsedMs);
    if (total > 0 && done > 0 && done < total) {
        // Average time per mark times the marks left, multiplied first to keep precision: 5 of 20
        // after 2000 ms gives 2000 * 15 / 5 = 6000 ms.
        const qint64 leftMs = elapsedMs * (total - done) / done;
        text += QStringLiteral("  left ~") + seconds(leftMs);
    }
    return text;
}

void MarkProgress::write(const QString& text, bool flush)
{
    // Converted a slice at a time, so that a long text needs no converted
    // copy of its whole length; a slice never ends inside a surrogate pair.
    constexpr int kSlice = 16384;
    for (int from = 0; from < text.size();) {
        int length = qMin(kSlice, text.size() - from);
        // With a high surrogate at index 16383 of a longer text, the slice grows to 16385 so that
        // both halves are converted together.
        if (from + length < text.size() && text.at(from + length - 1).isHighSurrogate())
            ++length;
        std::fputs(text.midRef(from, length).toLocal8Bit().constData(), m_out);
        from += length;
    }
    if (flush)
        std::fflush(m_out);
}

void MarkProgress::drawLine()
{
    write(QLatin1String(kClearLine) + progressText(m_done, m_total, m_clock.elapsed()));
    m_lineShown = true;
}

} // namespace VxMark
