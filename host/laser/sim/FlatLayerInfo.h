#pragma once
// The 80-byte layer block of a segment header, decoded.
#include <QByteArray>
#include <QString>

namespace Laser {
namespace Sim {

struct FlatLayerInfo
{
    qint32 markingCount = 0;
    qint32 markingSpeed = 0;       //!< mm/s
    float power = 0.0f;            //!< %
    qint32 frequency = 0;          //!< kHz x 1000 (Hz)
    float pulseWidth = 0.0f;       //!< ns
    qint32 openLightLatency = 0;   //!< us
    qint32 closeLightLatency = 0;  //!< us
    qint32 endLatency = 0;         //!< us
    qint32 cornerLatency = 0;      //!< us
    qint32 dotTime = 0;            //!< us
    qint32 jumpSpeed = 0;          //!< mm/s
    qint32 jumpLatency = 0;        //!< us
    qint32 jumpMaxLatency = 0;     //!< us
    qint32 jumpDistance = 0;       //!< mm x 1000
    qint32 dotMode = 0;
    qint32 dotDiameter = 0;        //!< mm x 1000
    qint32 waveIOValue = 0;
    qint32 delayTime = 0;          //!< us
    qint32 cw = 0;
    quint32 reserved = 0;          //!< must be 0

    //! Decodes an 80-byte block (missing bytes read as 0).
    static FlatLayerInfo fromBytes(const QByteArray& block);
    //! One line "count=1 speed=1000 power=50 ..." for dumps.
    QString toText() const;
};

} // namespace Sim
} // namespace Laser
