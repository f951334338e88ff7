#pragma once
// Start behaviour of static printing (print mode 0).

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class StaticPrintParams
{
public:
    //! How the board starts each mark.
    enum StartMode {
        ImmediateStart = 0,  //!< mark what arrives, as it arrives
        TriggerStart = 1,    //!< wait for the trigger input before each document
        ContinuousStart = 2, //!< mark continuously, continusIntervalTime between documents
        RepeatStart = 4      //!< repeat the single loaded piece by itself
    };

    StartMode mode() const { return static_cast<StartMode>(m_mode); }
    void setMode(int mode) { m_mode = mode; }
    int startDelayTime() const { return m_startDelayTime; }
    void setStartDelayTime(int startDelayTime) { m_startDelayTime = startDelayTime; }
    int continusIntervalTime() const { return m_continusIntervalTime; }
    void setContinusIntervalTime(int continusIntervalTime) { m_continusIntervalTime = continusIntervalTime; }

    bool operator==(const StaticPrintParams& other) const;
    bool operator!=(const StaticPrintParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static StaticPrintParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_mode = 0; //!< start mode, see StartMode
    int m_startDelayTime = 0; //!< delay before the first mark in ms
    int m_continusIntervalTime = 0; //!< pause between two marks in start mode 2, ms
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::StaticPrintParams)
