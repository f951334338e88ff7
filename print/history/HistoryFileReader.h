#pragma once

#include "print/PrintExport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace Print {

//! One row of markLog.
struct HistoryRow {
    qint64 id = 0;
    QString type;
    QString name;
    QString content;
    QString date;
    QString time;
};

//! What a history file holds, for `vxmark history info`.
struct HistoryFileSummary {
    qint64 rows = 0;
    HistoryRow first; //!< lowest id (id 0 when the file has no row)
    HistoryRow last;  //!< highest id
};

//! Read-only questions about a history file: rows of a content, a summary,
//! and a check of the file against the markLog schema. Never creates or
//! changes a file; each call opens and closes its own connection.
//! Threads: any thread, one call at a time per thread (own connection).
class VXPRINT_EXPORT HistoryFileReader {
public:
    //! Every row whose content is exactly the text, by id; false with the
    //! reason when the file cannot be read.
    //! Both refuse a damaged file (the quick integrity check, the schema) with
    //! the damage named in the error.
    static bool find(const QString& dbFile, const QString& content, QList<HistoryRow>* rows, QString* error);
    static bool summary(const QString& dbFile, HistoryFileSummary* summary, QString* error);
    //! Up to `limit` rows after id `after`, by id.
    static bool rowsAfter(const QString& dbFile, qint64 after, int limit, QList<HistoryRow>* rows, QString* error);
    //! The last `n` rows, by id, without the damage check (a page that
    //! lists recent marks reads a file the recorder may be writing).
    static bool lastRows(const QString& dbFile, int n, QList<HistoryRow>* rows, QString* error);
    //! The shared counters the file keeps (table markCounter, when a
    //! counter drew from it) with the value each gives next.
    static bool counters(const QString& dbFile, QList<QPair<QString, qint64>>* values, QString* error);
    //! SQLite's integrity check, then the schema: table markLog and its two
    //! indexes exactly as the recorder creates them. Each broken invariant
    //! is one line of problems, in that order; true when there is none.
    static bool check(const QString& dbFile, QStringList* problems);
    //! The file a history path names: a relative path (a bare name such as
    //! plate.db3) lies in the home's history folder, an absolute one is kept.
    static QString resolvePath(const QString& path);
    //! The files of the follow-on chain of a file, in number order: base.db3
    //! when it is there and every base_NNN.db3 beside it (for any file of
    //! the chain; SQLite's -wal and -shm files are not part of it). A file
    //! named otherwise is a chain of its own.
    static QStringList followOnChain(const QString& dbFile);
};

} // namespace Print
