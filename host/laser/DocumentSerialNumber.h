#pragma once
// Serial number of a document handed to the board. It travels beside the
// flat pieces: the board advances it when it accepts a document and quotes
// it back when it asks for the next one, so that the host can tell which
// document the board has taken.

#include <QMetaType>

namespace Laser {

class DocumentSerialNumber
{
public:
    DocumentSerialNumber() = default;
    explicit DocumentSerialNumber(int index) : m_index(index) {}

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    //! Back to the number of a fresh run (0).
    void reset() { m_index = 0; }
    //! The number that follows this one.
    DocumentSerialNumber next() const { return DocumentSerialNumber(m_index + 1); }

    bool operator==(const DocumentSerialNumber& other) const { return m_index == other.m_index; }
    bool operator!=(const DocumentSerialNumber& other) const { return m_index != other.m_index; }
    bool operator<(const DocumentSerialNumber& other) const { return m_index < other.m_index; }

private:
    int m_index = 0;
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::DocumentSerialNumber)
