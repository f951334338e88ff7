/*
 * Holds the logic behind one piece of variable text: making it, reading it as text and moving it
 * on by marks. A factory function sets the type and the fields that type uses; m_text means
 * something different for each type, and the rarer fields sit in an optional Extra that extra()
 * reads with defaults when there is none. currentText() turns the state into text without moving
 * it, checkEnd() tests whether that state can be printed, and advance() changes it. Failures are
 * passed on as DataUpdateRecorder bits. Dates take their time from now(), which a process-wide
 * value guarded by a mutex can replace.
 */
#include "doc/VariableSegment.h"

#include "doc/DataUpdateRecorder.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>

namespace Doc {

namespace {

__extension__ typedef __int128 Wide; // wide enough for any number of steps of any serial

QMutex g_nowMutex;    // guards g_fixedNow
QDateTime g_fixedNow; // invalid: use the clock

// One comma-separated column of a CSV line; double quotes group a field
// and "" inside quotes is a quote.
QString csvColumn(const QString& line, int column, bool* found)
{
    // Splits in one pass and stops at the wanted field. For the line a,"b,c",d column 1 gives b,c
    // because the comma inside the quotes does not end the field.
    int index = 0;
    QString field;
    bool quoted = false;
    // Runs one position beyond the last character, so the end of the line closes the last field
    // just as a comma does, even when a quote was left open.
    for (int i = 0; i <= line.size(); ++i) {
        const bool atEnd = i == line.size();
        const QChar c = atEnd ? QChar() : line.at(i);
        if (!atEnd && quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (atEnd || c == QLatin1Char(',')) {
            if (index == column) {
                *found = true;
                return field;
            }
            ++index;
            field.clear();
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quote opens a quoted field only before any other character of it; later in an
            // unquoted field it is kept as plain text.
            quoted = true;
        } else {
            field += c;
        }
    }
    *found = false;
    return QString();
}

} // namespace

const VariableSegment::Extra& VariableSegment::extra() const
{
    // One shared set of defaults, so reading a field of a segment without an Extra allocates
    // nothing. Changes go through m_extra.make() instead.
    static const Extra none;
    return m_extra ? *m_extra : none;
}

VariableSegment VariableSegment::fixed(const QString& text)
{
    VariableSegment s;
    s.m_type = Fixed;
    s.m_text = text;
    return s;
}

VariableSegment VariableSegment::serial(qint64 start, qint64 step, qint64 end, int digits, bool resetAtEnd)
{
    VariableSegment s;
    s.m_type = Serial;
    s.m_start = start;
    s.m_step = step;
    s.m_end = end;
    s.m_hasEnd = true;
    s.m_digits = digits;
    s.m_resetAtEnd = resetAtEnd;
    // The current value is the one printed next, so the first mark shows start itself and
    // advance() is called after it.
    s.m_current = start;
    return s;
}

VariableSegment VariableSegment::dateTime(const QString& format, int dayOffset)
{
    VariableSegment s;
    s.m_type = DateTime;
    s.m_text = format;
    s.m_extra.make().dayOffset = dayOffset;
    return s;
}

VariableSegment VariableSegment::randomCode(int length, const QString& alphabet)
{
    VariableSegment s;
    s.m_type = RandomCode;
    s.m_extra.make().length = length;
    s.m_text = alphabet;
    // Needs the length and the alphabet set above. Its result is not passed on; a code that could
    // not be made stays empty, and currentText() reports that when the length is positive.
    s.regenerateRandom();
    return s;
}

VariableSegment VariableSegment::fileLine(const QString& path, int column)
{
    VariableSegment s;
    s.m_type = FileLine;
    s.m_text = path;
    s.m_extra.make().column = column;
    return s;
}

VariableSegment VariableSegment::link(int entity, int from, int length)
{
    VariableSegment s;
    s.m_type = Link;
    Extra& extra = s.m_extra.make();
    extra.linkEntity = entity;
    // The range is normalised here: a negative start becomes 0 and any negative length becomes -1,
    // which QString::mid() reads as "to the end". From 2 with length 3 on ABCDEF shows CDE; a
    // start beyond the content shows nothing.
    extra.linkFrom = qMax(0, from);
    extra.linkLength = length < 0 ? -1 : length;
    return s;
}

void VariableSegment::setLinkedContent(const QString& sourceContent)
{
    if (m_type == Link)
        m_text = sourceContent.mid(extra().linkFrom, extra().linkLength);
}

QString VariableSegment::typeName(Type type)
{
    switch (type) {
    case Fixed: return QStringLiteral("fixed");
    case Serial: return QStringLiteral("serial");
    case DateTime: return QStringLiteral("date");
    case RandomCode: return QStringLiteral("random");
    case FileLine: return QStringLiteral("file");
    case Link: return QStringLiteral("link");
    }
    return QString();
}

bool VariableSegment::typeFromName(const QString& name, Type* type)
{
    // Looks the name up through typeName(), so the two directions cannot disagree. A new type has
    // to be added to this list as well as to the switch. The match is case-sensitive, and type is
    // left alone when nothing matches.
    for (Type t : {Fixed, Serial, DateTime, RandomCode, FileLine, Link}) {
        if (typeName(t) == name) {
            *type = t;
            return true;
        }
    }
    return false;
}

bool VariableSegment::isSerialPastEnd() const
{
    if (m_type != Serial)
        return false;
    // Tested before the end value, so a serial without an end also stops once its magnitude passes
    // MaxSerial.
    if (m_current > MaxSerial || m_current < -MaxSerial)
        return true;
    if (!m_hasEnd)
        return false;
    // The end itself is still printable. Counting down from 10 to 8, the value 8 is within the
    // range and 7 is past it. A step of 0 is treated as counting up.
    return m_step >= 0 ? m_current > m_end : m_current < m_end;
}

QString VariableSegment::dateFormatFault(const QString& format)
{
    if (format.size() > MaxDateFormatLength)
        return QStringLiteral("format of %1 characters is longer than %2").arg(format.size()).arg(MaxDateFormatLength);
    static const QString letters = QStringLiteral("dMyhHmsztaA");
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted; // '' inside or outside quotes is a quote, which this keeps
            continue;
        }
        // Only ASCII letters are judged; digits, punctuation and letters of other scripts pass as
        // literal text.
        const bool ascii = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (quoted || !ascii || letters.contains(c))
            continue;
        // p and P only in ap and AP
        if ((c == QLatin1Char('p') || c == QLatin1Char('P')) && i > 0
            && format.at(i - 1) == (c == QLatin1Char('p') ? QLatin1Char('a') : QLatin1Char('A')))
            continue;
        return QStringLiteral("'%1' at position %2 is not a format letter; the format letters are d, M, y, h, H, m, s, z, "
                              "t, ap and AP (put other text in single quotes)")
            .arg(c)
            .arg(i + 1);
    }
    return QString();
}

QString VariableSegment::serialCurrentFault(qint64 value) const
{
    // The direction decides which side counts as before start: with start 10 and step -1, the
    // value 11 is refused and 9 is not.
    const bool up = m_step >= 0;
    if (up ? value < m_start : value > m_start)
        return QStringLiteral("current lies before start %1 in the counting direction").arg(m_start);
    if (m_hasEnd && m_resetAtEnd && (up ? value > m_end : value < m_end))
        return QStringLiteral("current lies past end %1, which a serial with resetAtEnd never passes").arg(m_end);
    return QString();
}

void VariableSegment::setFixedNow(const QDateTime& now)
{
    QMutexLocker lock(&g_nowMutex);
    g_fixedNow = now;
}

QDateTime VariableSegment::now()
{
    // Dates may be formatted on one thread while another sets the time, so the value is tested and
    // copied under the same lock.
    QMutexLocker lock(&g_nowMutex);
    return g_fixedNow.isValid() ? g_fixedNow : QDateTime::currentDateTime();
}

QString VariableSegment::resolvedFilePath() const
{
    // Only a relative path is joined to the base directory. Without a base directory the path
    // stays as written, and opening it then depends on the working directory of the process.
    const QString& baseDir = extra().baseDir;
    if (m_text.isEmpty() || QDir::isAbsolutePath(m_text) || baseDir.isEmpty())
        return m_text;
    return QDir(baseDir).filePath(m_text);
}

const QStringList* VariableSegment::lines(bool* readable) const
{
    static const QStringList none;
    if (!m_extra) { // a data file segment always has its Extra (fileLine)
        *readable = false;
        return &none;
    }
    Extra& extra = *m_extra; // the cache of the lines read
    // Reads the file once. The list is created before the file is opened, so a failed open is
    // remembered too and is not tried again until setBaseDir() drops the list.
    if (!extra.lines) {
        extra.lines = QSharedPointer<QStringList>::create();
        QFile file(resolvedFilePath());
        extra.linesReadable = !m_text.isEmpty() && file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (extra.linesReadable) {
            QTextStream in(&file);
            in.setCodec("UTF-8");
            while (!in.atEnd()) {
                const QString line = in.readLine();
                // Blank lines are left out, so lineIndex counts only lines with content: in a file
                // with A, an empty line and B, index 1 is B.
                if (!line.trimmed().isEmpty())
                    extra.lines->append(line);
            }
        }
    }
    *readable = extra.linesReadable;
    return extra.lines.data();
}

QString VariableSegment::currentText(bool* ok, int* status) const
{
    bool good = true;
    int bits = 0;
    QString out;
    switch (type()) {
    case Fixed:
    case Link:
        out = m_text;
        break;
    case Serial: {
        // The width applies to the digits without the sign: -7 with 3 digits becomes -007. A
        // longer number is not cut, so 12345 with 3 digits stays whole.
        const QString digits = QString::number(qAbs(m_current));
        out = digits.rightJustified(qMax(0, m_digits), QLatin1Char('0'));
        if (m_current < 0)
            out.prepend(QLatin1Char('-'));
        break;
    }
    case DateTime:
        out = now().addDays(extra().dayOffset).toString(m_text);
        break;
    case RandomCode:
        out = extra().random;
        // An empty code is a failure only when characters were asked for; with a length of 0 or
        // less the empty text is the right one.
        if (out.isEmpty() && extra().length > 0) {
            good = false;
            bits = DataUpdateRecorder::RandomCodeFailed;
        }
        break;
    case FileLine: {
        bool readable = false;
        const QStringList* all = lines(&readable);
        const int lineIndex = extra().lineIndex;
        const int column = extra().column;
        // The one test covers an unreadable file, a negative index and an index past the last
        // line; all of them end as DataFileEnd with empty text.
        if (!readable || lineIndex < 0 || lineIndex >= all->size()) {
            good = false;
            bits = DataUpdateRecorder::DataFileEnd;
            break;
        }
        const QString line = all->at(lineIndex);
        if (column < 0) {
            out = line;
        } else {
            bool found = false;
            out = csvColumn(line, column, &found);
            // A line with too few columns fails like a missing line, whereas a column that exists
            // but is empty is good and gives empty text.
            if (!found) {
                good = false;
                bits = DataUpdateRecorder::DataFileEnd;
                out.clear();
            }
        }
        break;
    }
    }
    if (ok)
        *ok = good;
    // Bits are added to what status already holds, so a caller can pass the same variable through
    // several segments and must set it to 0 first.
    if (status)
        *status |= bits;
    return out;
}

bool VariableSegment::checkEnd(DataUpdateRecorder* recorder) const
{
    // Changes neither the serial nor the line index, so it can be asked before a mark. The
    // recorder may be null when only the answer is wanted.
    if (m_type == Serial && isSerialPastEnd()) {
        if (recorder)
            recorder->addStatus(DataUpdateRecorder::SerialEnd,
                                QStringLiteral("serial number %1 is past its end %2").arg(m_current).arg(m_end));
        return true;
    }
    // For these two kinds, making the text is the test itself, so this agrees with what
    // currentText() would print.
    if (m_type == FileLine || m_type == RandomCode) {
        int bits = 0;
        bool ok = true;
        currentText(&ok, &bits);
        if (!ok) {
            if (recorder)
                recorder->addStatus(bits, m_type == FileLine
                                              ? QStringLiteral("data file %1 has no line %2").arg(resolvedFilePath()).arg(extra().lineIndex + 1)
                                              : QStringLiteral("random code cannot be made"));
            return true;
        }
    }
    return false;
}

bool VariableSegment::regenerateRandom()
{
    if (m_type != RandomCode)
        return false;
    Extra& extra = m_extra.make();
    // The old code is cleared before the checks, so a failure leaves no earlier code behind that
    // could be printed a second time.
    extra.random.clear();
    if (extra.length <= 0 || m_text.isEmpty())
        return false;
    QRandomGenerator* gen = QRandomGenerator::global(); // thread-safe
    // bounded() gives 0 up to the alphabet size less 1. Each draw is independent, so characters
    // can repeat, and one listed twice in the alphabet comes up twice as often.
    for (int i = 0; i < extra.length; ++i)
        extra.random += m_text.at(static_cast<int>(gen->bounded(static_cast<quint32>(m_text.size()))));
    return true;
}

// Moves the state on and tells whether the new state can be used. A serial or file line that runs
// out keeps its place past the end, so checkEnd() goes on reporting it. A count of 0 or less
// changes nothing and succeeds.
bool VariableSegment::advance(int steps, DataUpdateRecorder* recorder)
{
    if (steps <= 0)
        return true;
    switch (type()) {
    case Fixed:
    case DateTime:
    case Link: // follows its source, which the link resolution reads
        return true;
    case Serial: {
        // Steps times a step of up to 15 digits can leave 64 bits.
        const Wide wide = static_cast<Wide>(m_current) + static_cast<Wide>(steps) * m_step;
        const bool beyondLargest = wide > MaxSerial || wide < -MaxSerial;
        // Tested on the wide value, before anything is narrowed to 64 bits; the narrowing below is
        // then known to fit.
        const bool past = beyondLargest || (m_hasEnd && (m_step >= 0 ? wide > m_end : wide < m_end));
        if (!past) {
            m_current = static_cast<qint64>(wide);
            return true;
        }
        // The step is the divisor below, so a step of 0 must not get in here.
        if (m_resetAtEnd && m_hasEnd && m_step != 0) {
            // Count positions in the cycle start, start+step, ..., last <= end.
            const qint64 count = (m_end - m_start) / m_step + 1;
            if (count > 0) {
                // Positions count from 0 at start. With start 1, step 3 and end 10 there are 4
                // values (1, 4, 7, 10). Three steps on from 7 give position 2 + 3 = 5, and 5 % 4 =
                // 1 lands on 4, the same as going through 10, 1 and 4.
                qint64 position = (m_current - m_start) / m_step + steps;
                position %= count;
                // The remainder takes the sign of the dividend, so a negative position is brought
                // into the range 0 to count - 1.
                if (position < 0)
                    position += count;
                m_current = m_start + position * m_step;
                return true;
            }
        }
        // Kept past the end so a saved document does not repeat a number;
        // at most one beyond the largest value, which a file can hold.
        m_current = static_cast<qint64>(std::max<Wide>(-MaxSerial - 1, std::min<Wide>(wide, MaxSerial + 1)));
        if (recorder) {
            if (m_hasEnd && !beyondLargest)
                recorder->addStatus(DataUpdateRecorder::SerialEnd,
                                    QStringLiteral("serial number %1 is past its end %2").arg(m_current).arg(m_end));
            else
                recorder->addStatus(DataUpdateRecorder::SerialEnd,
                                    QStringLiteral("serial number passes the largest value %1").arg(MaxSerial));
        }
        return false;
    }
    case RandomCode:
        // One new code is drawn however many steps are asked for, since codes have no order to
        // skip through.
        if (!regenerateRandom()) {
            if (recorder)
                recorder->addStatus(DataUpdateRecorder::RandomCodeFailed, QStringLiteral("random code cannot be made"));
            return false;
        }
        return true;
    case FileLine: {
        // A line beyond MaxFileLine is past the end of any data file.
        Extra& extra = m_extra.make();
        // Added in 64 bits and capped before the cast, so a large step count cannot overflow the
        // int.
        extra.lineIndex = static_cast<int>(std::min<qint64>(static_cast<qint64>(extra.lineIndex) + steps, MaxFileLine + 1));
        bool ok = true;
        // Makes the text only to learn whether the new line and column exist; the text itself is
        // dropped.
        currentText(&ok);
        if (!ok) {
            if (recorder)
                recorder->addStatus(DataUpdateRecorder::DataFileEnd,
                                    QStringLiteral("data file %1 has no line %2").arg(resolvedFilePath()).arg(extra.lineIndex + 1));
            return false;
        }
        return true;
    }
    }
    return true;
}

bool VariableSegment::operator==(const VariableSegment& o) const
{
    // Compares through extra(), so a segment without an Extra equals one whose Extra holds the
    // defaults. The random code counts only for random segments. The base directory and the lines
    // read are not compared, so equal segments may still read different files.
    return m_type == o.m_type && m_text == o.m_text && m_start == o.m_start && m_step == o.m_step && m_end == o.m_end
        && m_hasEnd == o.m_hasEnd && m_digits == o.m_digits && m_resetAtEnd == o.m_resetAtEnd
        && m_current == o.m_current && extra().dayOffset == o.extra().dayOffset && extra().length == o.extra().length
        && (m_type != RandomCode || extra().random == o.extra().random) && extra().column == o.extra().column
        && extra().lineIndex == o.extra().lineIndex && extra().linkEntity == o.extra().linkEntity
        && extra().linkFrom == o.extra().linkFrom && extra().linkLength == o.extra().linkLength
        && extra().counter == o.extra().counter;
}

} // namespace Doc
