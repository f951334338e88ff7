#pragma once

#include <QString>

namespace Core {

// Per-entity history settings: whether marked contents are recorded, into
// which file, and how repeated contents are treated. A value record.
class HistoryRecordData
{
public:
    bool enable() const { return m_enable; }
    void setEnable(bool on) { m_enable = on; }

    // Refuse contents already recorded.
    bool duplicateCheck() const { return m_duplicateCheck; }
    void setDuplicateCheck(bool on) { m_duplicateCheck = on; }

    // Advance the variable data past a recorded content instead of stopping.
    bool skipDuplicated() const { return m_skipDuplicated; }
    void setSkipDuplicated(bool on) { m_skipDuplicated = on; }

    // Attempts to find a content not yet recorded (callers make at least one).
    int trySkipDuplicatedCount() const { return m_trySkipDuplicatedCount; }
    void setTrySkipDuplicatedCount(int count) { m_trySkipDuplicatedCount = count; }

    // Record file of the entity.
    QString outputPath() const { return m_outputPath; }
    void setOutputPath(const QString& path) { m_outputPath = path; }

    bool operator==(const HistoryRecordData& o) const
    {
        return m_enable == o.m_enable && m_duplicateCheck == o.m_duplicateCheck
            && m_skipDuplicated == o.m_skipDuplicated && m_trySkipDuplicatedCount == o.m_trySkipDuplicatedCount
            && m_outputPath == o.m_outputPath;
    }
    bool operator!=(const HistoryRecordData& o) const { return !(*this == o); }

private:
    bool m_enable = false;
    bool m_duplicateCheck = false;
    bool m_skipDuplicated = false;
    int m_trySkipDuplicatedCount = 1;
    QString m_outputPath;
};

} // namespace Core
