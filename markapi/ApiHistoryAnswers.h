#pragma once
#include "print/history/HistoryRecordListener.h"

#include <QString>

namespace Print { class HistoryRecordManager; }

namespace Quorvel {

//! The marking API as the history listener of the print module: a content
//! the history already holds is refused, at the start and before every
//! further mark, unless "HistoryRecord/allowDuplicates" is on. Without a
//! listener the history manager lets a duplicate through. Registers itself
//! with the manager it is given; main thread only.
class ApiHistoryAnswers : public Print::HistoryRecordListener {
public:
    //! manager: not owned, outlives the listener (may be null).
    explicit ApiHistoryAnswers(Print::HistoryRecordManager* manager);
    ApiHistoryAnswers(const ApiHistoryAnswers&) = delete;
    ApiHistoryAnswers& operator=(const ApiHistoryAnswers&) = delete;
    virtual ~ApiHistoryAnswers();

    //! Back to "nothing refused", before a start.
    void clear();
    //! A duplicate was refused since the last clear().
    bool refusedDuplicate() const { return m_refused; }

    void updateHistoryRecordListener(int code, const QVariant& data) override;
    bool updateHistoryRecordDuplicateErr(int entityID, const QVariant& content) override;
    bool updateHistoryRecordSkipDuplicateErr(int entityID, const QVariant& content) override;

private:
    bool answer(int entityID, const QVariant& content, const char* what);

    Print::HistoryRecordManager* m_manager;
    bool m_refused = false;
};

} // namespace Quorvel
