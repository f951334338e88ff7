#pragma once

namespace Print {

//! Keeps the history recorders of the current run. The history databases are
//! built on top of it; the print controller asks only whether a recorder is
//! active (a run with recorders cannot let the board mark on its own).
class HistoryRecordManager {
public:
    static void init();
    static void destruct();
    static HistoryRecordManager* instance();

    bool hasActiveRecorders() const;

private:
    HistoryRecordManager() = default;
    ~HistoryRecordManager() = default;

    static HistoryRecordManager* _p_instance;
};

} // namespace Print
