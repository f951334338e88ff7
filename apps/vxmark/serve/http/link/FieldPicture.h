#pragma once
// The picture of the field the operator page shows: the document's next
// part encoded as a run would send it (no board, no variable data
// advanced), traced by the simulated board's motion model and drawn over
// the content's region as marks of the spot's width. Main thread, while
// nothing prints.
#include <QByteArray>
#include <QString>

namespace Doc { class Document; }

namespace VxMark {

class FieldPicture
{
public:
    //! PNG bytes of the next part on a field of fieldMm; empty with *error
    //! when it cannot be encoded (nothing prints, outside the field ...).
    static QByteArray png(Doc::Document* document, double fieldMm, QString* error);
};

} // namespace VxMark
