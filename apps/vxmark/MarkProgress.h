#pragma once
// What a user sees while marks are made: one line of content texts per mark
// and the progress (marks done of N, elapsed, estimate left). On a terminal
// the progress is one line updated in place below the content lines;
// otherwise it is a plain line, at most once a second and at the last mark.
// Main thread only.
#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace VxMark {

class MarkProgress
{
public:
    //! total 0: marks until stopped (no estimate).
    MarkProgress(std::FILE* out, bool terminal, int total);

    void start();
    //! done marks so far; contents: the texts of the mark just made ("" for none).
    void markDone(int done, const QString& contents);
    //! Redraws the terminal line with the current elapsed time.
    void refresh();
    //! Clears the terminal line (before the summary or an error).
    void finish();
    qint64 elapsedMs() const;

    //! "marks 7/20  elapsed 1.2 s  left ~2.1 s"; without "left" before the
    //! first mark or when the total is open.
    static QString progressText(int done, int total, qint64 elapsedMs);

private:
    //! Writes and, with `flush`, flushes (once per line: a write to the
    //! terminal or file each).
    void write(const QString& text, bool flush = true);
    void drawLine();

    std::FILE* m_out;
    bool m_terminal;
    int m_total;
    int m_done = 0;
    bool m_lineShown = false;
    qint64 m_lastPlainMs = -1;   //!< when the last plain progress line was written, ms
    QElapsedTimer m_clock;
};

} // namespace VxMark
