// Shared serial counters: a serial segment with a counter takes its values
// from the history store at each mark instead of counting by itself, so the
// stations of a line that mark one document never draw one value twice.
#include "print/history/HistoryRecordManager.h"

#include "print/history/HistoryRecorder.h"

#include "core/ConsoleSingleton.h"
#include "doc/BarcodeEntity.h"
#include "doc/ContentLinks.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "doc/VariableText.h"

#include <QSet>

namespace Print {

namespace {

// The direction of the serial follows the sign of its step, and the end itself still counts as
// inside. With end 10 and step 1, 10 passes and 11 is past; with end 0 and step -1, 0 passes and
// -1 is past. A segment without an end is never past it.
bool pastEnd(const Doc::VariableSegment& s, qint64 value)
{
    return s.hasSerialEnd() && (s.serialStep() > 0 ? value > s.serialEnd() : value < s.serialEnd());
}

// Only text and barcode entities can take counter content. Another type returns false and leaves
// why as it was.
bool setContent(Doc::Entity* entity, const Doc::VariableText& content, QString* why)
{
    if (auto* text = dynamic_cast<Doc::TextEntity*>(entity)) {
        text->setContent(content);
        return text->rebuild(why);
    }
    if (auto* code = dynamic_cast<Doc::BarcodeEntity*>(entity)) {
        code->setContent(content);
        return code->rebuild(why);
    }
    return false;
}

} // namespace

// Read next to m_aheadUnmarked when a run goes idle or its start is refused: either one makes the
// document move past the content.
bool HistoryRecordManager::claimsWaiting() const
{
    for (const HistoryRecorder* recorder : recorders)
        if (!recorder->claimedWaiting().isEmpty())
            return true;
    return false;
}

// Stops at the first recorder that cannot begin, with those before it already begun. That is why
// callers answer false with endPlates(false).
bool HistoryRecordManager::beginPlates()
{
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        if (!recorder->beginPlate()) {
            m_lastEntityID = recorder->recordEntityIDs().value(0, -1);
            m_lastFilePath = recorder->filePath();
            scheduleProblem(recorder->recordState(), recorder->errorText());
            return false;
        }
    }
    return true;
}

// Ends the plate on every recorder even after one has failed, so none stays open. Only the first
// new failure while keeping is reported; with keep false the result is true.
bool HistoryRecordManager::endPlates(bool keep)
{
    bool ended = true;
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        // Read before endPlate, which may change the state: a recorder that was already in error
        // is not reported a second time here.
        const bool failedBefore = recorder->recordState() != HistoryRecorder::NoError;
        if (!recorder->endPlate(keep) && keep && !failedBefore && ended) {
            m_lastEntityID = recorder->recordEntityIDs().value(0, -1);
            m_lastFilePath = recorder->filePath();
            scheduleProblem(recorder->recordState(), recorder->errorText());
            ended = false;
        }
    }
    return ended;
}

// Runs between beginPlates and checkPlate, so the duplicate check sees the drawn values. Each
// counter segment takes one block of `parts` values per mark. False means a problem has been
// scheduled and the mark must not go ahead.
bool HistoryRecordManager::drawCounters(Doc::Document* document, int parts)
{
    if (!document)
        return true;
    // A store that failed is reported by the check that follows, with what
    // it left claimed.
    for (const HistoryRecorder* recorder : qAsConst(recorders)) {
        const int state = recorder->recordState();
        // The two duplicate states concern a content and not the store, so drawing goes on with
        // them.
        if (state != HistoryRecorder::NoError && state != HistoryRecorder::DuplicateContent
            && state != HistoryRecorder::SkipDuplicateFailed)
            return true;
    }
    Doc::Storage* storage = document->storage();
    bool drawn = false;
    QList<int> ids;
    // A run with placements lists each entity once per placement.
    QSet<int> seen;
    // Without this filter a counter would draw once per placement: with 4 placements, four blocks
    // of 4 values instead of one.
    for (int id : plateEntityIDs(document))
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    for (int id : qAsConst(ids)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        Doc::VariableText content;
        if (!entity || !Doc::ContentLinks::contentOf(entity.data(), &content))
            continue;
        bool changed = false;
        for (int i = 0; i < content.count(); ++i) {
            Doc::VariableSegment& segment = content.segment(i);
            if (segment.type() != Doc::VariableSegment::Serial || segment.serialCounter().isEmpty())
                continue;
            // Set before anything can fail, so that a problem scheduled below belongs to this
            // entity.
            m_lastEntityID = id;
            HistoryRecorder* recorder = nullptr;
            for (HistoryRecorder* r : qAsConst(recorders))
                if (r->recordEntityIDs().contains(id))
                    recorder = r;
            // The mark is refused here, because a number not taken from a store could repeat one
            // of another station.
            if (!recorder) {
                m_lastFilePath.clear();
                scheduleProblem(HistoryRecorder::CounterFailed,
                                QStringLiteral("counter '%1' lives in the entity's history, and the entity records none")
                                    .arg(segment.serialCounter()));
                return false;
            }
            m_lastFilePath = recorder->filePath();
            QString error;
            HistoryStore* store = recorder->counterStore(&error);
            // Filled by position, so the order must match the fields of HistoryCounterRule.
            HistoryCounterRule rule{segment.serialCounter(), segment.serialStart(), segment.serialStep(),
                                    segment.serialEnd(), segment.hasSerialEnd(), segment.resetAtEnd()};
            qint64 first = 0;
            // One call takes the values for all parts, and first receives the lowest step of the
            // block. A parts of 0 or less still draws one value.
            if (!store || !store->drawCounter(rule, qMax(1, parts), &first)) {
                scheduleProblem(HistoryRecorder::CounterFailed,
                                QStringLiteral("counter '%1': %2").arg(rule.name, store ? store->errorText() : error));
                return false;
            }
            // With first 100, step 5 and 4 parts, the block ends at 100 + 3 * 5 = 115.
            const qint64 last = first + qint64(qMax(1, parts) - 1) * rule.step;
            // The whole block is refused when either end of it is past. With end 100, step 1,
            // first 98 and 4 parts, last is 101, so 98 to 100 are not marked either.
            if (pastEnd(segment, first) || pastEnd(segment, last)) {
                const QString values = last == first ? QStringLiteral("value %1").arg(first)
                                                     : QStringLiteral("values %1 to %2").arg(first).arg(last);
                scheduleProblem(HistoryRecorder::CounterFailed,
                                QStringLiteral("counter '%1' has passed its end %2 (%3)").arg(rule.name).arg(rule.end).arg(values));
                return false;
            }
            Core::ConsoleSingleton::instance()->log("HistoryRecordManager::drawCounters:: %s = %lld.",
                                                    rule.name.toUtf8().constData(), static_cast<long long>(first));
            // The segment holds the value of the first part; the further parts are clones moved on
            // by their number of steps.
            segment.setSerialCurrent(first);
            changed = true;
        }
        if (!changed)
            continue;
        QString why;
        if (!setContent(entity.data(), content, &why)) {
            scheduleProblem(HistoryRecorder::CounterFailed, why);
            return false;
        }
        // The entity already holds its new value. updatePrintNextCountListener refreshes the print
        // copies from this list and keeps the controller from advancing them again.
        if (!m_skippedIDs.contains(id))
            m_skippedIDs.append(id);
        drawn = true;
    }
    if (!drawn)
        return true;
    // Links follow their sources; their print copies follow them.
    Doc::ContentLinks::resolve(storage);
    // Takes in every linked entity of the plate, whether or not its source drew from a counter.
    for (int id : plateEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (entity && entity->hasLinkedContent() && !m_skippedIDs.contains(id))
            m_skippedIDs.append(id);
    }
    return true;
}

} // namespace Print
