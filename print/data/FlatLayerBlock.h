#pragma once
#include <QByteArray>

namespace Print {

//! The 80-byte layer block of a segment header: the parameters with which
//! the segment was closed (twenty 32-bit little-endian fields). Filled by
//! loadLayerData; units are those of Laser::MarkParams.
struct FlatLayerBlock {
    static constexpr int Size = 80;

    qint32 markingCount = 0;      //!< offset 0
    qint32 markingSpeed = 0;      //!< offset 4, truncated
    float power = 0.0f;           //!< offset 8
    qint32 frequency = 0;         //!< offset 12, kHz times 1000, truncated
    float pulseWidth = 0.0f;      //!< offset 16
    qint32 openLightLatency = 0;  //!< offset 20
    qint32 closeLightLatency = 0; //!< offset 24
    qint32 endLatency = 0;        //!< offset 28
    qint32 cornerLatency = 0;     //!< offset 32
    qint32 dotTime = 0;           //!< offset 36
    qint32 jumpSpeed = 0;         //!< offset 40
    qint32 jumpLatency = 0;       //!< offset 44
    qint32 jumpMaxLatency = 0;    //!< offset 48
    qint32 jumpDistance = 0;      //!< offset 52, times 1000
    qint32 dotMode = 0;           //!< offset 56
    qint32 dotDiameter = 1;       //!< offset 60, thousandths, at least 1
    qint32 waveIOValue = 0;       //!< offset 64
    qint32 delayTime = 0;         //!< offset 68
    qint32 cw = 0;                //!< offset 72
    quint32 reserved = 0;         //!< offset 76, always written as 0

    QByteArray toByteArray() const;
    //! Reads a block from `bytes` at `offset`; missing bytes read as 0.
    static FlatLayerBlock fromBytes(const QByteArray& bytes, int offset = 0);
    bool operator==(const FlatLayerBlock& other) const;
    bool operator!=(const FlatLayerBlock& other) const { return !(*this == other); }
};

} // namespace Print
