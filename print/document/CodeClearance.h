#pragma once
// What keeps a marked code readable before anything is marked: each
// printing barcode's quiet zone (the symbology's minimum, in modules: all
// four sides of 2-D codes, left and right of 1-D codes) must hold no other
// printing entity and stay inside the field; printing entities should not
// overlap. Extents are the entities' bounding boxes in their own frames; a
// code is checked in its own frame, so a turned code keeps its zone along
// its own axes; overlaps are where two such boxes meet.
// Asked by vxmark inspect and by the run's admission. Stateless; the
// caller's thread (the document must not change meanwhile).
#include "print/PrintExport.h"

#include <QList>
#include <QString>

namespace Doc {
class BarcodeEntity;
class Document;
class Entity;
} // namespace Doc

namespace Print {

struct VXPRINT_EXPORT ClearanceFinding
{
    enum Kind {
        QuietZone, //!< another entity inside a code's quiet zone
        FieldEdge, //!< a code's quiet zone reaches beyond the field
        Overlap    //!< two printing entities' extents overlap
    };
    Kind kind = QuietZone;
    int entityID = 0;      //!< the code (QuietZone, FieldEdge) or the first entity (Overlap)
    int otherID = -1;      //!< the intruding or overlapping entity; -1 for the field edge
    double depthMm = 0.0;  //!< how far into the zone (beyond the field edge), mm; Overlap: the overlap's smaller side
    QString text;          //!< the line for the user
};

class VXPRINT_EXPORT CodeClearance
{
public:
    //! Minimum quiet zone of a symbology, modules: before and after the
    //! symbol (they differ for EAN-13: 11 before, 7 after).
    static int quietZoneBefore(int symbology);
    static int quietZoneAfter(int symbology);

    //! Every quiet-zone intrusion, zone beyond the square field of fieldMm
    //! (centred on 0) and overlap of the document's printing entities.
    static QList<ClearanceFinding> check(Doc::Document* document, double fieldMm);
    //! The quiet-zone findings alone (what a run's admission asks): linear in
    //! the entities per code, nothing at all for a document without codes.
    static QList<ClearanceFinding> quietZones(Doc::Document* document, double fieldMm);
    //! The findings that concern quiet zones (QuietZone, FieldEdge).
    static QList<ClearanceFinding> quietZoneFindings(const QList<ClearanceFinding>& findings);
    //! The document refuses a run when a quiet zone is intruded ("quietZone": "refuse").
    static bool refusesIntrusions(Doc::Document* document);

    //! "barcode [10]", "text \"LOT\"": an entity as messages name it.
    static QString label(const Doc::Entity* entity);
};

} // namespace Print
