/*
 * Default answers of the optional callbacks: a failed skip is asked as a plain duplicate, a skip
 * is allowed, its end ignored.
 */
#include "print/history/HistoryRecordListener.h"

namespace Print {

bool HistoryRecordListener::updateHistoryRecordSkipDuplicateErr(int entityID, const QVariant& content)
{
    return updateHistoryRecordDuplicateErr(entityID, content);
}

bool HistoryRecordListener::updateHistoryRecordTrySkipDuplicate(int, const QVariant&)
{
    return true;
}

void HistoryRecordListener::updateHistoryRecrodSkipDuplicateFinished(int)
{
}

} // namespace Print
