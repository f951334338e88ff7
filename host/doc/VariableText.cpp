/*
 * Treats a row of segments as one text: it joins their current texts, asks them whether they can
 * still be printed and moves them on together. The state lives in the segments; the functions here
 * loop over them and combine the answers. Links are filled from outside: linkedEntities() names
 * the sources, and setLinkedContent() hands each source's text to its links, after which text()
 * includes it.
 */
#include "doc/VariableText.h"

#include "doc/DataUpdateRecorder.h"

#include <QVarLengthArray>

namespace Doc {

// Returns copies, so changing the list does not touch this text until it is given back through
// setSegments().
QList<VariableSegment> VariableText::segments() const
{
    QList<VariableSegment> list;
    for (const VariableSegment& s : m_segments)
        list << s;
    return list;
}

void VariableText::setSegments(const QList<VariableSegment>& segments)
{
    m_segments.assign(segments.begin(), segments.end());
}

QString VariableText::text(int* status) const
{
    // Joined at its exact size: the text is kept by the entity and by each
    // print copy, and appending piece by piece left room for growth in each.
    if (m_segments.size() == 1)
        return m_segments.front().currentText(nullptr, status);
    QVarLengthArray<QString, 8> parts;
    int length = 0;
    for (const VariableSegment& s : m_segments) {
        // Each segment adds its bits to the same status. A segment that fails contributes an empty
        // part, and the others are still joined.
        parts.append(s.currentText(nullptr, status));
        length += parts.back().size();
    }
    QString out;
    if (length == 0)
        return out;
    out.reserve(length);
    for (const QString& part : parts)
        out += part;
    return out;
}

bool VariableText::hasVariable() const
{
    for (const VariableSegment& s : m_segments)
        if (s.isVariable())
            return true;
    return false;
}

bool VariableText::hasRandomCode() const
{
    for (const VariableSegment& s : m_segments)
        if (s.type() == VariableSegment::RandomCode)
            return true;
    return false;
}

bool VariableText::hasLink() const
{
    for (const VariableSegment& s : m_segments)
        if (s.type() == VariableSegment::Link)
            return true;
    return false;
}

QList<int> VariableText::linkedEntities() const
{
    QList<int> ids;
    // Several links to one entity give a single identifier, because setLinkedContent() serves them
    // all in one call.
    for (const VariableSegment& s : m_segments)
        if (s.type() == VariableSegment::Link && !ids.contains(s.linkEntity()))
            ids.append(s.linkEntity());
    return ids;
}

void VariableText::setLinkedContent(int entity, const QString& content)
{
    for (VariableSegment& s : m_segments)
        if (s.type() == VariableSegment::Link && s.linkEntity() == entity)
            s.setLinkedContent(content);
}

bool VariableText::checkEnd(DataUpdateRecorder* recorder) const
{
    bool ended = false;
    // The segment is asked before ended is looked at. The other way round, || would skip the
    // segments after the first ended one and their reasons would not reach the recorder.
    for (const VariableSegment& s : m_segments)
        ended = s.checkEnd(recorder) || ended;
    return ended;
}

bool VariableText::advance(int steps, DataUpdateRecorder* recorder)
{
    bool ok = true;
    // advance() stands before ok for the same reason: if one segment fails, the later ones must
    // still move, or they would fall behind the marks.
    for (VariableSegment& s : m_segments)
        ok = s.advance(steps, recorder) && ok;
    return ok;
}

bool VariableText::setTextData(int index, const QString& text)
{
    if (index == 0) {
        // Replaces the whole content, so serials, dates and links are lost. The two pointers form
        // a range of one element.
        const VariableSegment whole = VariableSegment::fixed(text);
        m_segments.assign(&whole, &whole + 1);
        return true;
    }
    // Lets segment 1 be written into an empty text by creating it; other indexes beyond the end
    // are refused below.
    if (index == 1 && m_segments.empty()) {
        m_segments.push_back(VariableSegment::fixed(text));
        return true;
    }
    if (index < 1 || index > count())
        return false;
    VariableSegment& s = segment(index - 1);
    switch (s.type()) {
    case VariableSegment::Fixed:
        s.setText(text);
        return true;
    case VariableSegment::Serial: {
        bool ok = false;
        // Spaces around the number are accepted. Anything that is not a whole number leaves ok
        // false, and the serial keeps its value.
        const qint64 value = text.trimmed().toLongLong(&ok);
        // Only a value the document can be read back with.
        if (!ok || value > VariableSegment::MaxSerial || value < -VariableSegment::MaxSerial
            || !s.serialCurrentFault(value).isEmpty())
            return false;
        s.setSerialCurrent(value);
        return true;
    }
    case VariableSegment::RandomCode:
        s.setRandomCurrent(text);
        return true;
    // Dates, file lines and links are refused, as their text comes from the clock, the file or the
    // source entity.
    default:
        return false;
    }
}

void VariableText::setBaseDir(const QString& dir)
{
    // Segments that have already read a data file drop those lines here and read again from the
    // new directory on next use.
    for (VariableSegment& s : m_segments)
        s.setBaseDir(dir);
}

} // namespace Doc
