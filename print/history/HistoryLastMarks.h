#pragma once
// The last marks a history holds, for a station that shows what was marked
// before it started: the rows of history files (newest by id), or the marked
// rows of a history on the server. Read only; never creates or changes a
// file or a table. Any thread; each call opens and closes its own connection.

#include "print/PrintExport.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace Print {

struct HistoryMark
{
    QDateTime time;   //!< when it was recorded, UTC
    QString content;
    QString station;  //!< the station that marked it; empty from a file (a file is one station's)
};

class VXPRINT_EXPORT HistoryLastMarks
{
public:
    //! The last n rows of the files (a follow-on chain, or the files of a
    //! document's entities) together, oldest first. A file that is not
    //! there holds no mark; false with the file and reason when one cannot
    //! be read.
    static bool fromFiles(const QStringList& dbFiles, int n, QList<HistoryMark>* marks, QString* error);
    //! The last n marked rows of the history named history on the server
    //! at url, oldest first; false with the server's reason.
    static bool fromServer(const QString& url, const QString& history, int n, QList<HistoryMark>* marks,
                           QString* error);
};

} // namespace Print
