#pragma once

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

    Type type() const { return m_type; }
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
    QString serialCounter() const { return m_counter; }
    void setSerialCounter(const QString& name) { m_counter = name; }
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
    int dayOffset() const { return m_dayOffset; }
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
    int randomLength() const { return m_length; }
    QString randomAlphabet() const { return m_text; }
    QString randomCurrent() const { return m_random; }
    void setRandomCurrent(const QString& code) { m_random = code; }

    // File line: path as written, resolved against baseDir; column -1 is
    // the whole line, otherwise a comma-separated column (0-based).
    QString filePath() const { return m_text; }
    void setBaseDir(const QString& dir) { m_baseDir = dir; m_lines.reset(); }
    QString resolvedFilePath() const;
    int fileColumn() const { return m_column; }
    int fileLineIndex() const { return m_lineIndex; }   // 0-based line printed next
    void setFileLineIndex(int index) { m_lineIndex = index; }

    // Link: never advanced itself; its text is the source's content as the
    // link resolution last took it (see ContentLinks).
    int linkEntity() const { return m_linkEntity; }
    int linkFrom() const { return m_linkFrom; }
    int linkLength() const { return m_linkLength; }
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

    // Ordered by size, so that no padding sits between the fields: a large
    // document holds two copies of every segment (the document's and the
    // print copy's).
    Type m_type = Fixed;
    int m_digits = 0;
    QString m_text;          // fixed text, date format, random alphabet, file path or linked text
    qint64 m_start = 1;
    qint64 m_step = 1;
    qint64 m_end = 0;
    qint64 m_current = 1;
    QString m_counter;
    QString m_random;
    QString m_baseDir;
    mutable QSharedPointer<QStringList> m_lines; // null until read; empty list + flag when unreadable
    int m_dayOffset = 0;
    int m_length = 0;
    int m_column = -1;
    int m_lineIndex = 0;
    int m_linkEntity = 0;
    int m_linkFrom = 0;
    int m_linkLength = -1;
    bool m_hasEnd = false;
    bool m_resetAtEnd = false;
    mutable bool m_linesReadable = false;
};

} // namespace Doc
