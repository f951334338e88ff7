#pragma once

#include "doc/DocExport.h"
#include "doc/VariableSegment.h"

#include <QList>
#include <QString>

#include <vector>

namespace Doc {

class DataUpdateRecorder;

// Text content built from segments, evaluated into the current text.
// The segments are held without implicit sharing, so a copy handed to
// another thread (a print-side entity copy) shares no mutable state.
class VXDOC_EXPORT VariableText
{
public:
    VariableText() = default;
    explicit VariableText(const QList<VariableSegment>& segments) { setSegments(segments); }

    QList<VariableSegment> segments() const;
    void setSegments(const QList<VariableSegment>& segments);
    VariableSegment& segment(int index) { return m_segments[static_cast<std::size_t>(index)]; }
    int count() const { return static_cast<int>(m_segments.size()); }

    // Concatenated current text; `status` gets the bits of segments that
    // cannot be made (their text is then empty).
    QString text(int* status = nullptr) const;
    bool hasVariable() const;
    bool hasRandomCode() const;
    // Some segment shows another entity's content.
    bool hasLink() const;
    // Identifiers of the entities the links show, each once, in segment order.
    QList<int> linkedEntities() const;
    // Gives every link to `entity` that entity's current content.
    void setLinkedContent(int entity, const QString& content);
    bool checkEnd(DataUpdateRecorder* recorder) const;
    // Advances every variable segment; false when one failed.
    bool advance(int steps, DataUpdateRecorder* recorder);
    // index 0: one fixed segment with the text; n >= 1: segment n-1 (fixed
    // text, or the current value of a serial given as a number). False when refused.
    bool setTextData(int index, const QString& text);
    void setBaseDir(const QString& dir);

    bool operator==(const VariableText& other) const { return m_segments == other.m_segments; }

private:
    std::vector<VariableSegment> m_segments;
};

} // namespace Doc
