#pragma once
#include "print/PrintExport.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace Doc {
class Document;
class Entity;
}

namespace Print {

//! An entity of a document with the part of the plane it covers.
struct EntityExtent
{
    int id = 0;
    QString label;   //!< [id] Kind "name", as inspect lists it
    QRectF extentMm; //!< mm, field centre 0, y up
};

//! Where a document's content lies relative to the marking field, asked of
//! the document only (nothing is built or sent), for messages that name the
//! entity at fault. Main thread.
class VXPRINT_EXPORT FieldExtent
{
public:
    //! The square field of edge edgeMm centred on 0, in mm.
    static QRectF field(double edgeMm);
    //! The printing entities whose outlines leave that field, in print order,
    //! by the rule of the run's region check (0.1 mm of slack).
    static QList<EntityExtent> outlinesBeyond(Doc::Document* document, double edgeMm);
    //! [id] Kind "name" (the name when it has one).
    static QString label(const Doc::Entity& entity);
    //! "x from A to B mm, y from C to D mm".
    static QString extentText(const QRectF& mm);
};

} // namespace Print
