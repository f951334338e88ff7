#pragma once
// The check of a piece of flat print data that a board makes before it
// takes it: every rule of the layout, the first one broken named with its
// byte offset, and whether the piece ends its document. The print module
// checks what it would send with this, without reaching the simulated board.

#include "laser/LaserExport.h"

#include <QByteArray>
#include <QString>

namespace Laser {

class VXLASER_EXPORT FlatPieceCheck
{
public:
    //! Checks piece; any thread.
    explicit FlatPieceCheck(const QByteArray& piece);

    bool isValid() const { return m_error.isEmpty(); }
    //! "at byte <offset>: <rule broken>"; empty for a valid piece.
    QString error() const { return m_error; }
    //! The piece is the last (or only) piece of its document; false when invalid.
    bool isDocumentEnd() const { return m_documentEnd; }

private:
    QString m_error;
    bool m_documentEnd = false;
};

} // namespace Laser
