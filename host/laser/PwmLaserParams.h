#pragma once
// The PWM output that the CO2, YAG and analog drivers share: whether it is
// on and the frequency range the run's layers must keep to. Each driver's
// record derives from it and adds its own switch; the shared fields are
// read, written and compared here once.

#include "laser/JsonError.h"

#include <QJsonObject>

namespace Laser {

class JsonFieldReader;

class PwmLaserParams
{
public:
    bool enablePwmOutput() const { return m_enablePwmOutput; }
    void setEnablePwmOutput(bool enablePwmOutput) { m_enablePwmOutput = enablePwmOutput; }
    int minPwmFrequency() const { return m_minPwmFrequency; }
    void setMinPwmFrequency(int minPwmFrequency) { m_minPwmFrequency = minPwmFrequency; }
    int maxPwmFrequency() const { return m_maxPwmFrequency; }
    void setMaxPwmFrequency(int maxPwmFrequency) { m_maxPwmFrequency = maxPwmFrequency; }

protected:
    explicit PwmLaserParams(bool enablePwmOutput) : m_enablePwmOutput(enablePwmOutput) {}

    bool samePwm(const PwmLaserParams& other) const
    {
        return m_enablePwmOutput == other.m_enablePwmOutput && m_minPwmFrequency == other.m_minPwmFrequency
            && m_maxPwmFrequency == other.m_maxPwmFrequency;
    }
    //! The shared fields under their own names.
    QJsonObject pwmJson() const;
    //! Reads the shared fields (absent keys keep their values).
    void readPwm(JsonFieldReader& reader);
    //! After the reader's finish(): the range must not be reversed.
    void checkPwm(JsonFieldReader& reader) const;

private:
    bool m_enablePwmOutput;        //!< false: no PWM output, the frequency range is not checked
    int m_minPwmFrequency = 1000;  //!< Hz
    int m_maxPwmFrequency = 100000; //!< Hz
};

} // namespace Laser
