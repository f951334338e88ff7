#pragma once

#include "print/PrintExport.h"

#include <QVariant>

namespace Print {

//! Told of history problems and asked about duplicates by the history
//! manager. Codes are HistoryRecorder::State values. Never deleted through
//! this interface (the manager does not own its listeners).
class VXPRINT_EXPORT HistoryRecordListener {
public:
    HistoryRecordListener() = default;
    HistoryRecordListener(const HistoryRecordListener&) = default;
    HistoryRecordListener& operator=(const HistoryRecordListener&) = default;

    //! A problem found while checking or recording (codes 1, 2, 3, 7, 8),
    //! delivered 50 ms after the print controller got the refusal.
    virtual void updateHistoryRecordListener(int code, const QVariant& data) = 0;
    //! A content already recorded that is not skipped; true lets printing go on.
    virtual bool updateHistoryRecordDuplicateErr(int entityID, const QVariant& content) = 0;
    //! The automatic skip found no free content; by default answered as a duplicate.
    virtual bool updateHistoryRecordSkipDuplicateErr(int entityID, const QVariant& content);
    //! Asked before the variable data is advanced past a duplicate; true allows it.
    virtual bool updateHistoryRecordTrySkipDuplicate(int entityID, const QVariant& content);
    //! The skip reached a content not yet recorded.
    virtual void updateHistoryRecrodSkipDuplicateFinished(int entityID);

protected:
    ~HistoryRecordListener() = default;
};

} // namespace Print
