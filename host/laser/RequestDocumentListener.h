#pragma once
// Receives the board's requests for the next document.

#include "laser/DocumentSerialNumber.h"
#include "laser/LaserExport.h"

namespace Laser {

class VXLASER_EXPORT RequestDocumentListener
{
public:
    virtual ~RequestDocumentListener();
    //! serial: the number of the document the board holds now. Called in the
    //! thread that delivers the request (often the board's thread).
    virtual void updateRequestDocumentListener(const DocumentSerialNumber& serial) = 0;
};

} // namespace Laser
