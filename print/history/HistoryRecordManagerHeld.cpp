// The history manager's part in a mark heard after its next copy was
// prepared: the mark's rows taken at the report, counted as recorded by the
// next mark's check, logged and recorded when the mark is heard.
#include "print/history/HistoryRecordManager.h"

#include "print/history/HistoryPlateContents.h"
#include "print/history/HistoryRecorder.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"

namespace Print {

using PlateContents::markedEntities;

bool HistoryRecordManager::takeMarkedContents()
{
    m_heldMark.clear();
    m_holdingMark = false;
    if (!m_port || recorders.isEmpty())
        return true;
    PrintDocument* printed = m_port->printDocument();
    if (printed && printed->placementCount() > 1)
        return false;
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        if (recorder->serverStore())
            return false;
    }
    // Counted now: the next mark's check asks whether a mark follows.
    ++m_runMarks;
    m_aheadUnmarked = false;
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        QList<HistoryMarkRow> rows;
        for (Doc::Entity* entity : markedEntities(recorder, printed))
            rows.append(HistoryRecorder::rowOf(entity));
        m_heldMark.append(qMakePair(recorder, rows));
    }
    m_heldToRecord = recordSaveTime() == 1;
    m_holdingMark = true;
    return true;
}

bool HistoryRecordManager::heldForRecord(const HistoryRecorder* recorder, const QString& content) const
{
    if (!m_holdingMark || !m_heldToRecord)
        return false;
    for (const QPair<HistoryRecorder*, QList<HistoryMarkRow>>& held : m_heldMark) {
        if (held.first != recorder)
            continue;
        for (const HistoryMarkRow& row : held.second) {
            if (row.content == content)
                return true;
        }
    }
    return false;
}

void HistoryRecordManager::reportHeldMark()
{
    m_holdingMark = false;
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    for (const QPair<HistoryRecorder*, QList<HistoryMarkRow>>& held : qAsConst(m_heldMark)) {
        for (const HistoryMarkRow& row : held.second)
            console->log("HistoryRecordManager::updatePrintContentListener:: marked %s.", row.content.toUtf8().constData());
    }
    if (m_heldToRecord) {
        PrintDocument* printed = m_port->printDocument();
        for (const QPair<HistoryRecorder*, QList<HistoryMarkRow>>& held : qAsConst(m_heldMark)) {
            held.first->saveRows(held.second);
            // A switch to a follow-on file reaches the document.
            held.first->moveDocumentTo(printed ? printed->document() : nullptr);
        }
        console->log("HistoryRecordManager::updatePrintContentListener:: recorded.");
        reportFailedWrite();
    }
    m_heldMark.clear();
}

bool HistoryRecordManager::markKept()
{
    for (const HistoryRecorder* recorder : qAsConst(recorders)) {
        const int state = recorder->recordState();
        if (state != HistoryRecorder::NoError && state != HistoryRecorder::DuplicateContent
            && state != HistoryRecorder::SkipDuplicateFailed)
            return false;
    }
    return true;
}

} // namespace Print
