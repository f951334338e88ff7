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

protected:
    ~PrintContentListener() = default;
};

} // namespace Print
