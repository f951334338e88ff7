#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QPolygonF>

namespace Core { class PathVariant; }
namespace Laser { class SubMarkParams; }

namespace Doc {

// Callbacks through which an entity prints itself (implemented by the flat
// data generator). Geometry arrives in the units of the entity copy (board
// dots for print-side copies).
class VXDOC_EXPORT EntityPrintInterface
{
public:
    virtual ~EntityPrintInterface();
    // True when printing must stop; entities check it in long loops.
    virtual bool isPrintInterrupted();
    // Polygons (with the entity's fills), points and images of a path.
    virtual void printPath(const Core::PathVariant& path) = 0;
    // Marks a closed polygon over and over until interrupted.
    virtual void printPolygonLoop(const QPolygonF& polygon);
    // A pause of `ms` milliseconds in the marking stream.
    virtual void addDelay(int ms) = 0;
    // Reserved; no-op.
    virtual void reservedOperation5();
    // Sub-parameters in force until endSubMarkParams.
    virtual void beginSubMarkParams(const Laser::SubMarkParams& params) = 0;
    virtual void endSubMarkParams() = 0;
    // Reserved; no-op.
    virtual void reservedOperation8();
    // One ready-made 7-byte board record, written unchanged.
    virtual void addSingleAction(const QByteArray& record);
};

} // namespace Doc
