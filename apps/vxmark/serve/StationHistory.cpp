// The station's questions to the loaded document's history: the files its
// recorded entities write (FIND), and the last marks they hold, so that a
// restarted station shows what it marked before.
#include "Station.h"

#include "core/ConsoleSingleton.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryLastMarks.h"
#include "print/history/HistoryRecordManager.h"
#include "print/history/HistoryServer.h"

#include <QFileInfo>

#include <algorithm>

namespace Serve {

QStringList Station::historyFiles() const
{
    QStringList files;
    Print::HistoryRecordManager* history = Print::HistoryRecordManager::instance();
    if (!m_document || !history)
        return files;
    for (int id : Print::PrintDocument::printEntityIDs(m_document)) {
        QSharedPointer<Doc::Entity> entity = m_document->storage()->queryEntity(id);
        if (!entity || !history->entityIsRecorded(entity.data()))
            continue;
        const QString path = history->entityFilePath(entity.data());
        const QStringList chain = Print::HistoryFileReader::followOnChain(path);
        for (const QString& file : chain.isEmpty() ? QStringList{path} : chain) {
            if (!file.isEmpty() && !files.contains(file) && QFileInfo(file).isFile())
                files << file;
        }
    }
    return files;
}

void Station::loadRecentMarks()
{
    // Marks made since the station started are the list; the history fills
    // only the list of a station that has made none yet.
    if (!m_recent.isEmpty() || !m_document)
        return;
    QList<Print::HistoryMark> marks;
    QString error;
    bool read = true;
    if (Print::HistoryServer::configured()) {
        Print::HistoryRecordManager* history = Print::HistoryRecordManager::instance();
        QStringList names;
        for (int id : Print::PrintDocument::printEntityIDs(m_document)) {
            QSharedPointer<Doc::Entity> entity = m_document->storage()->queryEntity(id);
            if (history && entity && history->entityIsRecorded(entity.data())) {
                const QString name = Print::HistoryServer::historyName(history->entityFilePath(entity.data()));
                if (!names.contains(name))
                    names << name;
            }
        }
        for (const QString& name : qAsConst(names)) {
            QList<Print::HistoryMark> some;
            read = read && Print::HistoryLastMarks::fromServer(Print::HistoryServer::url(), name, RecentMarksKept, &some, &error);
            marks += some;
        }
        std::stable_sort(marks.begin(), marks.end(),
                         [](const Print::HistoryMark& a, const Print::HistoryMark& b) { return a.time < b.time; });
        marks = marks.mid(qMax(0, marks.size() - RecentMarksKept));
    } else {
        read = Print::HistoryLastMarks::fromFiles(historyFiles(), RecentMarksKept, &marks, &error);
    }
    // The list is what the page shows; a history it cannot read leaves it empty, logged.
    if (!read) {
        Core::ConsoleSingleton::instance()->warning("Station:: the last marks of the history: %s", qPrintable(error));
        return;
    }
    for (const Print::HistoryMark& mark : qAsConst(marks))
        m_recent.append({mark.time, 0, mark.content, mark.station.isEmpty() ? m_config.name : mark.station});
}

} // namespace Serve
