#pragma once

#include "core/HistoryRecordData.h"
#include "core/MarkControlData.h"
#include "doc/FillMarkData.h"

#include <QList>

namespace Doc {

// The data every entity kind carries besides its geometry: mark control,
// fills, history settings and print flags.
class EntityData
{
public:
    Core::MarkControlData markControlData() const { return m_markControl; }
    void setMarkControlData(const Core::MarkControlData& data) { m_markControl = data; }
    QList<FillMarkData> fillMarkDatas() const { return m_fills; }
    void setFillMarkDatas(const QList<FillMarkData>& fills) { m_fills = fills; }
    Core::HistoryRecordData historyRecord() const { return m_history; }
    void setHistoryRecord(const Core::HistoryRecordData& data) { m_history = data; }

    // Print a piece boundary before the entity and wait until the board has
    // marked everything before it.
    bool printSync() const { return m_printSync; }
    void setPrintSync(bool on) { m_printSync = on; }
    // With fill loop type 3, fill each island of the entity on its own.
    bool separateFill() const { return m_separateFill; }
    void setSeparateFill(bool on) { m_separateFill = on; }
    // Left out of the printed region and outline previews.
    bool outlineExcluded() const { return m_outlineExcluded; }
    void setOutlineExcluded(bool on) { m_outlineExcluded = on; }

    bool operator==(const EntityData& other) const;
    bool operator!=(const EntityData& other) const { return !(*this == other); }

private:
    Core::MarkControlData m_markControl;
    QList<FillMarkData> m_fills;
    Core::HistoryRecordData m_history;
    bool m_printSync = false;
    bool m_separateFill = false;
    bool m_outlineExcluded = false;
};

} // namespace Doc
