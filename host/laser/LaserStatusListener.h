#pragma once
// Told when the laser's status changes between good and an alarm.

#include "laser/LaserExport.h"

#include <QString>

namespace Laser {

class VXLASER_EXPORT LaserStatusListener
{
public:
    virtual ~LaserStatusListener();
    //! ok: the laser is good; message: a short description of the status.
    //! Called on the main thread.
    virtual void updateLaserStatusListener(bool ok, const QString& message) = 0;
};

} // namespace Laser
