#pragma once
// What a refusal of the print module is about, for the lines vxmark prints
// after "vxmark: MEANING (code N)": the document and, where one is at fault,
// the entity (with its extent for content beyond the field) or the layer.
// Asked of the document after the refusal; main thread.
#include "print/terminal/PrintErr.h"

#include <QStringList>

namespace Doc { class Document; }

namespace VxMark {

class RefusalReport
{
public:
    //! Lines of text (without the program's prefix) that each start with
    //! the document's path as the user gave it.
    static QStringList explain(Print::PrintErr::Err code, Doc::Document* document, const QString& path);
    //! One line per entity whose outline or generated marks leave the
    //! board's field, with its extent in mm; empty when everything fits.
    //! Generated marks are checked by encoding the document as a run does
    //! and, when they leave the field, each entity on its own.
    static QStringList beyondField(Doc::Document* document);
};

} // namespace VxMark
