#pragma once

#include "doc/DocExport.h"
#include "doc/VariableSegment.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <iterator>
#include <memory>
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
    // The segments in an array of exactly their number: two words, not a
    // vector's three and its spare room (a text is held by the document and
    // by each print copy).
    class Segments
    {
    public:
        Segments() = default;
        Segments(const Segments& other) { assign(other.begin(), other.end()); }
        Segments(Segments&& other) noexcept = default;
        Segments& operator=(const Segments& other)
        {
            if (this != &other)
                assign(other.begin(), other.end());
            return *this;
        }
        Segments& operator=(Segments&& other) noexcept = default;

        template <class It> void assign(It first, It last)
        {
            const auto size = static_cast<std::size_t>(std::distance(first, last));
            std::unique_ptr<VariableSegment[]> data(size ? new VariableSegment[size] : nullptr);
            std::copy(first, last, data.get());
            m_data = std::move(data);
            m_size = size;
        }
        void push_back(const VariableSegment& segment)
        {
            std::vector<VariableSegment> all(begin(), end());
            all.push_back(segment);
            assign(all.begin(), all.end());
        }
        VariableSegment* begin() { return m_data.get(); }
        VariableSegment* end() { return m_data.get() + m_size; }
        const VariableSegment* begin() const { return m_data.get(); }
        const VariableSegment* end() const { return m_data.get() + m_size; }
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        const VariableSegment& front() const { return m_data[0]; }
        VariableSegment& operator[](std::size_t index) { return m_data[index]; }
        bool operator==(const Segments& other) const
        {
            return m_size == other.m_size && std::equal(begin(), end(), other.begin());
        }

    private:
        std::unique_ptr<VariableSegment[]> m_data;
        std::size_t m_size = 0;
    };
    Segments m_segments;
};

} // namespace Doc
