#pragma once
// Laser parameters of one layer: what the board uses while it marks the
// layer's entities (speeds, power, pulse, latencies, dot settings). Copied
// freely; stored in documents (toJson/fromJson) and written into every
// segment header of the flat print data.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT MarkParams
{
public:
    int markingCount() const { return m_markingCount; }
    void setMarkingCount(int markingCount) { m_markingCount = markingCount; }
    bool markingCountTotalCalc() const { return m_markingCountTotalCalc; }
    void setMarkingCountTotalCalc(bool markingCountTotalCalc) { m_markingCountTotalCalc = markingCountTotalCalc; }
    double markingSpeed() const { return m_markingSpeed; }
    void setMarkingSpeed(double markingSpeed) { m_markingSpeed = markingSpeed; }
    double power() const { return m_power; }
    void setPower(double power) { m_power = power; }
    double frequency() const { return m_frequency; }
    void setFrequency(double frequency) { m_frequency = frequency; }
    double pulseWidth() const { return m_pulseWidth; }
    void setPulseWidth(double pulseWidth) { m_pulseWidth = pulseWidth; }
    double openLightLatency() const { return m_openLightLatency; }
    void setOpenLightLatency(double openLightLatency) { m_openLightLatency = openLightLatency; }
    double closeLightLatency() const { return m_closeLightLatency; }
    void setCloseLightLatency(double closeLightLatency) { m_closeLightLatency = closeLightLatency; }
    double endLatency() const { return m_endLatency; }
    void setEndLatency(double endLatency) { m_endLatency = endLatency; }
    double cornerLatency() const { return m_cornerLatency; }
    void setCornerLatency(double cornerLatency) { m_cornerLatency = cornerLatency; }
    int dotTime() const { return m_dotTime; }
    void setDotTime(int dotTime) { m_dotTime = dotTime; }
    double jumpSpeed() const { return m_jumpSpeed; }
    void setJumpSpeed(double jumpSpeed) { m_jumpSpeed = jumpSpeed; }
    double jumpLatency() const { return m_jumpLatency; }
    void setJumpLatency(double jumpLatency) { m_jumpLatency = jumpLatency; }
    double jumpMaxLatency() const { return m_jumpMaxLatency; }
    void setJumpMaxLatency(double jumpMaxLatency) { m_jumpMaxLatency = jumpMaxLatency; }
    double jumpDistance() const { return m_jumpDistance; }
    void setJumpDistance(double jumpDistance) { m_jumpDistance = jumpDistance; }
    int dotMode() const { return m_dotMode; }
    void setDotMode(int dotMode) { m_dotMode = dotMode; }
    double dotDiameter() const { return m_dotDiameter; }
    void setDotDiameter(double dotDiameter) { m_dotDiameter = dotDiameter; }
    int waveIOValue() const { return m_waveIOValue; }
    void setWaveIOValue(int waveIOValue) { m_waveIOValue = waveIOValue; }
    int delayTime() const { return m_delayTime; }
    void setDelayTime(int delayTime) { m_delayTime = delayTime; }
    int cw() const { return m_cw; }
    void setCw(int cw) { m_cw = cw; }

    bool operator==(const MarkParams& other) const;
    bool operator!=(const MarkParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static MarkParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_markingCount = 1; //!< passes over the layer's entities
    bool m_markingCountTotalCalc = false; //!< true: repeat the whole group per pass (e1 e2 e1 e2), false: each entity in turn (e1 e1 e2 e2)
    double m_markingSpeed = 500.0; //!< mm/s
    double m_power = 30.0; //!< percent of the laser's full power
    double m_frequency = 20.0; //!< pulse repetition frequency in kHz
    double m_pulseWidth = 200.0; //!< ns
    double m_openLightLatency = 100.0; //!< laser-on delay in us
    double m_closeLightLatency = 100.0; //!< laser-off delay in us
    double m_endLatency = 100.0; //!< delay at the end of a mark move in us
    double m_cornerLatency = 50.0; //!< delay at a sharp corner in us
    int m_dotTime = 100; //!< dwell per marked dot in us
    double m_jumpSpeed = 4000.0; //!< mm/s
    double m_jumpLatency = 300.0; //!< minimum settle delay after a jump in us
    double m_jumpMaxLatency = 1000.0; //!< settle delay after a jump of jumpDistance or more in us
    double m_jumpDistance = 10.0; //!< jump length in mm at which jumpMaxLatency applies
    int m_dotMode = 0; //!< 0: dots of dotTime; other values board-defined
    double m_dotDiameter = 0.0; //!< mm
    int m_waveIOValue = 0; //!< waveform / IO value handed to the driver
    int m_delayTime = 0; //!< extra delay after the layer in us
    int m_cw = 0; //!< 1: continuous-wave output
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::MarkParams)
