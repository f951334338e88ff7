#pragma once
#include "print/PrintExport.h"

#include <QList>
#include <QPair>
#include <QVariant>

namespace Print {

//! Receives the content just marked: one (position in the document's drawable
//! entity list or -1, content text) pair per entity of the run.
class VXPRINT_EXPORT PrintContentListener {
public:
    virtual void updatePrintContentListener(const QList<QPair<int, QVariant>>& contents) = 0;

    //! Asked at a mark's report, before the next copy is prepared, while the
    //! document and the print copies still hold what was marked. True when
    //! the listener has taken all it needs and may hear of the mark once the
    //! next copy is prepared (and the mark is safe to tell); false (the
    //! default, for a listener that reads the print copies when it hears)
    //! keeps the order of hearing first, then preparing, for this mark.
    virtual bool takeMarkedContents() { return false; }
    //! After updatePrintContentListener of a mark heard after its next copy
    //! was prepared: false when the listener could not keep the mark (its
    //! record failed); the prepared copy is then held back and the run stops.
    virtual bool markKept() { return true; }

protected:
    ~PrintContentListener() = default;
};

} // namespace Print
