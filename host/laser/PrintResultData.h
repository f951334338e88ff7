#pragma once
// One result record of the board: its counters, the key status word and the
// laser status, as delivered to CmdRequestPrintResultWin listeners.

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class PrintResultData
{
public:
    int printCount() const { return m_printCount; }
    void setPrintCount(int printCount) { m_printCount = printCount; }
    int specialCount() const { return m_specialCount; }
    void setSpecialCount(int specialCount) { m_specialCount = specialCount; }
    int extendAxisMoveCount() const { return m_extendAxisMoveCount; }
    void setExtendAxisMoveCount(int extendAxisMoveCount) { m_extendAxisMoveCount = extendAxisMoveCount; }
    int keyStatus() const { return m_keyStatus; }
    void setKeyStatus(int keyStatus) { m_keyStatus = keyStatus; }
    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }
    int printTime() const { return m_printTime; }
    void setPrintTime(int printTime) { m_printTime = printTime; }

    bool operator==(const PrintResultData& other) const;
    bool operator!=(const PrintResultData& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static PrintResultData fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_printCount = 0; //!< marks finished, counted from the print count's finishedCount
    int m_specialCount = 0; //!< board-defined secondary counter
    int m_extendAxisMoveCount = 0; //!< moves of the extension axis
    int m_keyStatus = 0; //!< input bits: 1 start, 2 stop, 4 forbid, 8 red light, 16 extension, 32 trigger
    int m_status = 0; //!< laser status: 0 good, else alarm bits
    int m_printTime = 0; //!< duration of the last mark in ms
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::PrintResultData)
