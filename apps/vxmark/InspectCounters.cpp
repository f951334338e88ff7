/*
 * Lists the shared counters that a document's serials draw from, one line for each serial segment
 * that names one. For each segment it works out which history the entity records to, then looks
 * the counter up on the history server or in the local file. The line ends with the next value,
 * the start value of a counter not drawn yet, or the reason why neither can be told.
 */
#include "InspectCounters.h"

#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/ContentLinks.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "doc/VariableText.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryServer.h"
#include "print/history/HistoryStorePg.h"

#include <QDir>
#include <QFileInfo>

namespace VxMark {

void describeCounters(const Doc::Document& document, QTextStream& out)
{
    Doc::Storage* storage = document.storage();
    // With this setting on, records go to sys.db3 whatever path the entity names, so an empty path
    // matters only when it is off.
    const bool allToSystem = Core::Settings::instance()->value(Core::Setting::outputAllToSystem).toBool();
    for (Doc::Entity* entity : Doc::ContentLinks::storageEntities(storage)) {
        Doc::VariableText content;
        if (!Doc::ContentLinks::contentOf(entity, &content))
            continue;
        for (int i = 0; i < content.count(); ++i) {
            const Doc::VariableSegment& segment = content.segment(i);
            if (segment.type() != Doc::VariableSegment::Serial || segment.serialCounter().isEmpty())
                continue;
            const Core::HistoryRecordData history = entity->historyRecord();
            out << "counter " << segment.serialCounter() << " (entity '" << entity->name() << "'): ";
            if (!history.enable() || (!allToSystem && history.outputPath().isEmpty())) {
                out << "the entity records no history, so a run refuses it\n";
                continue;
            }
            const QString path = allToSystem ? QStringLiteral("sys.db3") : history.outputPath();
            // Fresh for each segment, so a failed lookup cannot show the value of the one before.
            qint64 next = 0;
            bool exists = false;
            QString where;
            QString error;
            if (Print::HistoryServer::configured()) {
                Print::HistoryStorePg store(Print::HistoryServer::url(), Print::HistoryServer::historyName(path));
                where = store.location();
                // The counter is asked for only when the store is connected; either failure takes
                // its text from the store.
                if (!store.isConnected() || !store.counterNext(segment.serialCounter(), &next, &exists))
                    error = store.errorText();
            } else {
                where = QDir::toNativeSeparators(Print::HistoryFileReader::resolvePath(path));
                QList<QPair<QString, qint64>> counters;
                // A missing file is no error: the list stays empty and the counter is shown as not
                // drawn yet. If reading fails, entries already collected are dropped.
                if (QFileInfo::exists(Print::HistoryFileReader::resolvePath(path))
                    && !Print::HistoryFileReader::counters(Print::HistoryFileReader::resolvePath(path), &counters, &error))
                    counters.clear();
                for (const auto& c : qAsConst(counters))
                    if (c.first == segment.serialCounter()) {
                        exists = true;
                        next = c.second;
                    }
            }
            // The error is tested first, because after a failed lookup exists may be false without
            // the counter being new. A counter that is not there and whose serial starts at 100
            // gives "not drawn yet, starts at 100".
            if (!error.isEmpty())
                out << "cannot read it in " << where << ": " << error << "\n";
            else if (exists)
                out << "next " << next << " in " << where << "\n";
            else
                out << "not drawn yet, starts at " << segment.serialStart() << " in " << where << "\n";
        }
    }
}

} // namespace VxMark
