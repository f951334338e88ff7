#pragma once
#include <QByteArray>
#include <array>

namespace Print {

//! One 7-byte flat record: an opcode byte and six parameter bytes, all
//! multi-byte values little-endian. A small value for reading records back;
//! records are written through the make...Record functions of FlatDataEncoder.
class FlatRecord {
public:
    static constexpr int Size = 7;

    FlatRecord();
    //! The 7 bytes at `offset` of `bytes`; missing bytes read as 0.
    explicit FlatRecord(const QByteArray& bytes, int offset = 0);

    quint8 opcode() const { return m_data[0]; }
    qint16 x() const;          //!< XY shape, offset 1 (dots)
    qint16 y() const;          //!< XY shape, offset 3 (dots)
    quint16 word() const;      //!< XY shape, offset 5
    quint32 value32() const;   //!< V32 shape, offset 1
    qint32 intValue() const { return static_cast<qint32>(value32()); }
    float floatValue() const;  //!< V32 shape read as f32
    quint8 rampPower() const { return m_data[1]; }  //!< PowerRamp target power
    quint32 rampDuration() const;                 //!< PowerRamp duration, offset 3

    QByteArray toByteArray() const;
    bool operator==(const FlatRecord& other) const { return m_data == other.m_data; }
    bool operator!=(const FlatRecord& other) const { return m_data != other.m_data; }

private:
    std::array<quint8, Size> m_data;
};

} // namespace Print
