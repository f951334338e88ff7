#pragma once
#include "print/PrintExport.h"

#include <QString>
#include <QList>

namespace Print {

//! Asked before the next mark is prepared; may edit the list of entities whose content was already refreshed; false refuses.
class VXPRINT_EXPORT PrintNextCountListener {
public:
    virtual ~PrintNextCountListener() = default;
    virtual bool updatePrintNextCountListener(QList<int>* entityIDs) = 0;
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
