#pragma once

#include "doc/CopiedPtr.h"
#include "doc/DocExport.h"

#include <QDateTime>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace Doc {

class DataUpdateRecorder;

// One piece of variable text content: fixed text, a serial number, a date
// and time, a random code, a line of a text/CSV file or a link to another
// entity's content. Holds its current state; advance() moves it on by a
// number of marks.
class VXDOC_EXPORT VariableSegment
{
public:
    enum Type { Fixed = 0, Serial = 1, DateTime = 2, RandomCode = 3, FileLine = 4, Link = 5 };

    static VariableSegment fixed(const QString& text);
    static VariableSegment serial(qint64 start, qint64 step, qint64 end, int digits, bool resetAtEnd);
    static VariableSegment dateTime(const QString& format, int dayOffset);
    static VariableSegment randomCode(int length, const QString& alphabet);
    static VariableSegment fileLine(const QString& path, int column);
    // The content of entity `entity` from character `from` on, `length`
    // characters (-1: to its end). Empty until resolved.
    static VariableSegment link(int entity, int from, int length);

    Type type() const { return static_cast<Type>(m_type); }
    static QString typeName(Type type);               // "fixed", "serial", "date", "random", "file", "link"
    static bool typeFromName(const QString& name, Type* type);

    // Fixed text.
    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }

    // Largest magnitude of a serial number (15 digits); a serial that would
    // pass it stops like one past its end.
    static constexpr qint64 MaxSerial = 999999999999999LL;
    // Largest line index of a data file segment.
    static constexpr int MaxFileLine = 999999999;

    // Serial number: counts from start by step; the current value is the
    // one printed next. hasEnd false: no end value.
    qint64 serialStart() const { return m_start; }
    qint64 serialStep() const { return m_step; }
    qint64 serialEnd() const { return m_end; }
    bool hasSerialEnd() const { return m_hasEnd; }
    void setSerialEnd(qint64 end, bool hasEnd) { m_end = end; m_hasEnd = hasEnd; }
    int serialDigits() const { return m_digits; }       // leading zeros up to this width
    bool resetAtEnd() const { return m_resetAtEnd; }
    qint64 serialCurrent() const { return m_current; }
    // A shared counter of the history store that gives this serial's values
    // at each mark (empty: the serial counts by itself).
    QString serialCounter() const { return extra().counter; }
    void setSerialCounter(const QString& name)
    {
        if (m_extra || !name.isEmpty())
            m_extra.make().counter = name;
    }
    void setSerialCurrent(qint64 value) { m_current = value; }
    // The current value lies beyond the end (in the counting direction).
    bool isSerialPastEnd() const;
    // Why `value` is no current value this serial can have been left at
    // (empty when it is one): before start in the counting direction, or
    // past the end of a serial that starts again there. Past the end of
    // one that stops is where it stopped.
    QString serialCurrentFault(qint64 value) const;

    // Date and time (QDateTime format text, days added to today).
    QString dateFormat() const { return m_text; }
    int dayOffset() const { return extra().dayOffset; }
    // Longest date format taken: formatting a long run of one letter costs
    // time that grows with the square of the run.
    static constexpr int MaxDateFormatLength = 256;
    // Why `format` is no date format to print (empty when it is one): too
    // long, or an ASCII letter outside quotes that is not a format letter
    // (`YYYY-MM-DD` would print its Y and D as they stand).
    static QString dateFormatFault(const QString& format);
    // Time used for dates instead of the clock (tests); invalid = the clock.
    static void setFixedNow(const QDateTime& now);
    static QDateTime now();

    // Random code.
    int randomLength() const { return extra().length; }
    QString randomAlphabet() const { return m_text; }
    QString randomCurrent() const { return extra().random; }
    void setRandomCurrent(const QString& code)
    {
        if (m_extra || !code.isEmpty())
            m_extra.make().random = code;
    }

    // File line: path as written, resolved against baseDir; column -1 is
    // the whole line, otherwise a comma-separated column (0-based).
    QString filePath() const { return m_text; }
    void setBaseDir(const QString& dir)
    {
        if (!m_extra && dir.isEmpty())
            return;
        Extra& extra = m_extra.make();
        extra.baseDir = dir;
        extra.lines.reset();
    }
    QString resolvedFilePath() const;
    int fileColumn() const { return extra().column; }
    int fileLineIndex() const { return extra().lineIndex; } // 0-based line printed next
    void setFileLineIndex(int index)
    {
        if (m_extra || index != 0)
            m_extra.make().lineIndex = index;
    }

    // Link: never advanced itself; its text is the source's content as the
    // link resolution last took it (see ContentLinks).
    int linkEntity() const { return extra().linkEntity; }
    int linkFrom() const { return extra().linkFrom; }
    int linkLength() const { return extra().linkLength; }
    // Takes the part of the source's content this link shows.
    void setLinkedContent(const QString& sourceContent);

    // The text this segment contributes now. `ok` false when it cannot be
    // made (file exhausted/unreadable, random code impossible); bits in `status`.
    QString currentText(bool* ok = nullptr, int* status = nullptr) const;
    // True for segments that change with the marks by themselves (a link
    // changes with its source).
    bool isVariable() const { return m_type != Fixed && m_type != Link; }
    // True when the current state cannot be printed; bits into the recorder.
    bool checkEnd(DataUpdateRecorder* recorder) const;
    // Moves on by `steps` marks; false with recorder bits when it cannot.
    bool advance(int steps, DataUpdateRecorder* recorder);
    // Makes a new random code (random segments only); false when impossible.
    bool regenerateRandom();

    bool operator==(const VariableSegment& other) const;
    bool operator!=(const VariableSegment& other) const { return !(*this == other); }

private:
    // Lines of the data file, read on first use and shared between copies.
    const QStringList* lines(bool* readable) const;

    // What only some kinds use (a shared counter, dates, random codes, data
    // files, links). Fixed texts and plain serials, most segments of a large
    // document (held twice: by the document and by the print copy), carry
    // none of it.
    struct Extra
    {
        QString counter;
        QString random;
        QString baseDir;
        QSharedPointer<QStringList> lines; // null until read; empty list + flag when unreadable
        int dayOffset = 0;
        int length = 0;
        int column = -1;
        int lineIndex = 0;
        int linkEntity = 0;
        int linkFrom = 0;
        int linkLength = -1;
        bool linesReadable = false;
    };
    // The segment's Extra, or one with the defaults when it has none.
    const Extra& extra() const;

    quint8 m_type = Fixed; // a Type; a byte, beside the flags
    bool m_hasEnd = false;
    bool m_resetAtEnd = false;
    int m_digits = 0;
    QString m_text;          // fixed text, date format, random alphabet, file path or linked text
    qint64 m_start = 1;
    qint64 m_step = 1;
    qint64 m_end = 0;
    qint64 m_current = 1;
    CopiedPtr<Extra> m_extra; // copied with the segment
};

} // namespace Doc
