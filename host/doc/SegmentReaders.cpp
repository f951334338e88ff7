// Variable segments of texts and barcodes as the .vxdoc format writes them.
#include "doc/SegmentReaders.h"

#include "doc/VariableSegment.h"
#include "doc/VariableText.h"

#include <limits>

namespace Doc {
namespace ReadSupport {

namespace {

// The type name picks the branch, and each branch builds its segment from the keys it knows. Most
// reads are not checked one by one: place.ok() guards the tests that need sound values, and
// place.finish() gives the final answer. So out may already be assigned when the answer is false,
// and the caller must then drop it.
bool readSegment(const QJsonValue& v, const QString& path, ReadContext& ctx, VariableSegment& out)
{
    JsonPlace place(v.toObject(), path, &ctx.error);
    if (!v.isObject())
        return place.fail(QString(), v, QStringLiteral("expected an object"));
    QString typeText;
    place.readString(QStringLiteral("type"), typeText, false, true);
    // Stops before the name lookup, so that a type that could not be read is not also reported as
    // an unknown one.
    if (!place.ok())
        return false;
    VariableSegment::Type type;
    if (!VariableSegment::typeFromName(typeText, &type))
        return place.fail(QStringLiteral("type"), typeText,
                          QStringLiteral("unknown segment type; expected fixed, serial, date, random, file or link"));
    switch (type) {
    case VariableSegment::Fixed: {
        QString text;
        place.readString(QStringLiteral("text"), text, true, true);
        out = VariableSegment::fixed(ctx.shared(text));
        break;
    }
    case VariableSegment::Serial: {
        qint64 start = 1, step = 1, end = 0, current = 0;
        int digits = 0;
        bool reset = false;
        place.readInt64(QStringLiteral("start"), start, -kMaxSerial, kMaxSerial);
        place.readInt64(QStringLiteral("step"), step, -kMaxSerial, kMaxSerial);
        // A step of 0 has no counting direction, which the check of the end below depends on.
        if (place.ok() && step == 0)
            return place.fail(QStringLiteral("step"), 0, QStringLiteral("must not be 0"));
        const bool hasEnd = place.has(QStringLiteral("end"));
        place.readInt64(QStringLiteral("end"), end, -kMaxSerial, kMaxSerial);
        // With start 10 and step 5 an end of 4 is refused, with step -1 it is accepted; an end
        // equal to start passes both ways. Without the key, end is still 0 and must not be
        // compared, hence hasEnd.
        if (place.ok() && hasEnd && (step > 0 ? end < start : end > start))
            return place.fail(QStringLiteral("end"), double(end),
                              QStringLiteral("end lies before start %1 in the counting direction").arg(start));
        place.readInt(QStringLiteral("digits"), digits, 0, 18);
        place.readBool(QStringLiteral("resetAtEnd"), reset);
        // Must follow the reading of start: a serial without a stored current begins at its start
        // value.
        current = start;
        // One beyond the largest value: where a serial that passed it stopped.
        place.readInt64(QStringLiteral("current"), current, -kMaxSerial - 1, kMaxSerial + 1);
        out = VariableSegment::serial(start, step, end, digits, reset);
        // hasEnd separates an end of 0 written in the file from the 0 that merely stands for a
        // missing key.
        out.setSerialEnd(end, hasEnd);
        out.setSerialCurrent(current);
        QString counter;
        place.readString(QStringLiteral("counter"), counter, false);
        out.setSerialCounter(counter);
        // A damaged current would mark numbers outside the range or again.
        const QString currentFault = place.ok() ? out.serialCurrentFault(current) : QString();
        if (!currentFault.isEmpty())
            return place.fail(QStringLiteral("current"), double(current), currentFault);
        break;
    }
    case VariableSegment::DateTime: {
        QString format;
        int days = 0;
        place.readString(QStringLiteral("format"), format, false, true);
        const QString fault = place.ok() ? VariableSegment::dateFormatFault(format) : QString();
        if (!fault.isEmpty())
            return place.fail(QStringLiteral("format"), format, fault);
        // Up to 36500 days either way, about 100 years.
        place.readInt(QStringLiteral("dayOffset"), days, -36500, 36500);
        out = VariableSegment::dateTime(format, days);
        break;
    }
    case VariableSegment::RandomCode: {
        int length = 0;
        // Without an alphabet in the file, the code uses the ten digits.
        QString alphabet = QStringLiteral("0123456789");
        place.readInt(QStringLiteral("length"), length, 1, 1000, true);
        place.readString(QStringLiteral("alphabet"), alphabet, false);
        out = VariableSegment::randomCode(length, alphabet);
        break;
    }
    case VariableSegment::FileLine: {
        QString file;
        int column = -1, line = 0;
        place.readString(QStringLiteral("file"), file, false, true);
        place.readInt(QStringLiteral("column"), column, -1, 10000);
        place.readInt(QStringLiteral("line"), line, 0, VariableSegment::MaxFileLine);
        out = VariableSegment::fileLine(file, column);
        out.setFileLineIndex(line);
        // The directory comes from the read context, not from the segment's own keys.
        out.setBaseDir(ctx.baseDir);
        break;
    }
    case VariableSegment::Link: {
        // Whether the entity exists is checked once the whole file is read.
        int entity = 0, from = 0, length = -1;
        place.readInt(QStringLiteral("entity"), entity, 1, 999999999, true);
        place.readInt(QStringLiteral("from"), from, 0, 1000000);
        place.readInt(QStringLiteral("length"), length, 0, 1000000);
        // -1 lies outside the range accepted from the file, so it can only mean that the key is
        // absent; a written length of 0 stays 0.
        out = VariableSegment::link(entity, from, place.has(QStringLiteral("length")) ? length : -1);
        break;
    }
    }
    // A failed read that caused no early return, such as digits of 19 in a serial, is answered
    // here.
    return place.finish();
}

} // namespace

// All or nothing: the segments are gathered in a local list, and out is replaced only after the
// last one was read, so a fault in any of them leaves out as it was.
bool readSegments(JsonPlace& place, ReadContext& ctx, VariableText& out)
{
    QJsonArray a;
    if (!place.readArray(QStringLiteral("segments"), a, true))
        return false;
    QList<VariableSegment> segments;
    for (int i = 0; i < a.size(); ++i) {
        VariableSegment s;
        // The index goes into the path, so that an error names the segment at fault; the third one
        // has index 2.
        if (!readSegment(a.at(i), indexed(place.childPath(QStringLiteral("segments")), i), ctx, s))
            return false;
        segments << s;
    }
    out.setSegments(segments);
    return true;
}

} // namespace ReadSupport
} // namespace Doc
