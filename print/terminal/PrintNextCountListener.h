#pragma once
#include <QString>
#include <QList>

namespace Print {

//! Asked before the next mark is prepared; may edit the list of entities whose content was already refreshed; false refuses.
class PrintNextCountListener {
public:
    virtual ~PrintNextCountListener() = default;
    virtual bool updatePrintNextCountListener(QList<int>* entityIDs) = 0;
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
