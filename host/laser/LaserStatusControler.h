#pragma once
// Turns laser status words (0 good, else alarm bits) into laser status
// notifications: on each change it tells the laser status listeners of
// LaserConfig, later, on the main thread.
//
// Threads: asyncNotifyLaserStatusListener() may be called from any thread
// (the result records arrive on the board's thread); the last status is an
// atomic. The instance pointer is an atomic too; setInstance() is meant for
// test set-up and tear-down.

#include "laser/LaserExport.h"

#include <QString>
#include <atomic>

namespace Laser {

class VXLASER_EXPORT LaserStatusControler
{
public:
    //! Alarm bits of the status word.
    enum StatusBit {
        OverTemperature = 1,
        PowerSupplyFault = 2,
        NotReady = 4,
        BackReflection = 8
    };

    LaserStatusControler();
    virtual ~LaserStatusControler();

    //! The current controller: the built-in one unless setInstance() changed it; may be null.
    static LaserStatusControler* instance();
    //! Not owned; nullptr leaves no controller. resetInstance() restores the built-in one.
    static void setInstance(LaserStatusControler* controller);
    static void resetInstance();

    //! Schedules the listener notification when status differs from the last
    //! one seen (or is the first). Answers true when the controller takes the
    //! status over so that the caller drops the record it came with; the
    //! built-in controller never does.
    virtual bool asyncNotifyLaserStatusListener(int status);

    //! Last status seen, -1 before the first.
    int lastStatus() const { return m_lastStatus.load(); }

    //! "laser ok" or the alarms of status, e.g. "laser alarm 3: over temperature, power supply fault".
    static QString statusText(int status);

private:
    std::atomic<int> m_lastStatus{-1};
};

} // namespace Laser
