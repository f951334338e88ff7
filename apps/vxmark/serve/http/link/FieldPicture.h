#pragma once
// The picture of the field the operator page shows: the document's next
// part encoded as a run would send it (no board, no variable data
// advanced), traced by the simulated board's motion model and drawn over
// the whole field as marks of the spot's width, so that an offset and a
// turn of the next parts show where they put it. Main thread, while
// nothing prints.
#include <QByteArray>
#include <QPointF>
#include <QString>

namespace Doc { class Document; }

namespace VxMark {

class FieldPicture
{
public:
    //! PNG bytes of the next part on a field of fieldMm, moved by offset (mm)
    //! and turned by angle (degrees, about the field centre) as the run
    //! places it; empty with *error when it cannot be encoded (nothing
    //! prints, outside the field ...).
    static QByteArray png(Doc::Document* document, double fieldMm, const QPointF& offset, double angle,
                          QString* error);
};

} // namespace VxMark
