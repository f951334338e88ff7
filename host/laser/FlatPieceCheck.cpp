#include "laser/FlatPieceCheck.h"

#include "laser/sim/FlatPieceReader.h"

namespace Laser {

FlatPieceCheck::FlatPieceCheck(const QByteArray& piece)
{
    // One reader of the layout serves the simulated board and this check.
    const Sim::FlatPieceReader reader(piece);
    if (!reader.isValid()) {
        m_error = reader.error().toString();
        return;
    }
    m_documentEnd = reader.piece().isDocumentEnd();
}

} // namespace Laser
