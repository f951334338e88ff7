#pragma once
// A history store: where a station claims the contents it marks and draws
// the values of shared serial counters. Two backends: a history file of the
// home (SQLite, the markLog schema) and a history on a PostgreSQL server
// that the stations of a line share.
//
// A claim is the duplicate check and the record of a content in one atomic
// step of the store: of two stations claiming one content, exactly one gets
// it. A counter gives each caller values no other caller gets.
//
// Threads: one store per thread (each holds its own connection).

#include "print/PrintExport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace Print {

struct HistoryClaim
{
    QString type;
    QString name;
    QString content;
};

//! What a serial segment with a counter says about its values.
struct HistoryCounterRule
{
    QString name;
    qint64 start = 1;
    qint64 step = 1;
    qint64 end = 0;
    bool hasEnd = false;
    bool resetAtEnd = false;
};

//! A row of a history on the server.
struct HistoryStoreRow
{
    qint64 id = 0;
    QString type;
    QString name;
    QString content;
    QString station;
    QString state;      //!< "claimed" or "marked"
    QString date;       //!< yyyy/MM/dd of the claim, on the server's clock
    QString time;       //!< HH:mm:ss
};

//! What a run did on a history of the server, for its summary.
struct HistoryServerTally
{
    QString history;        //!< NAME
    QString location;       //!< "history 'NAME' on URL"
    int marked = 0;         //!< contents the run marked and the server holds as marked
    QStringList claimed;    //!< contents the run claimed and did not mark
    QStringList drawn;      //!< draws of the run that no claim covers
};

class VXPRINT_EXPORT HistoryStore
{
public:
    virtual ~HistoryStore() = default;

    //! What the last failure was (the server's or the file's words).
    virtual QString errorText() const = 0;
    //! The file, or "history 'NAME' on URL".
    virtual QString location() const = 0;
    //! False once the connection is lost (the server went away).
    virtual bool isConnected() const = 0;

    //! 1 the content is claimed or marked already, 0 it is free, -1 error.
    virtual int contentTaken(const QString& content) = 0;
    //! 1 claimed now for this station, 0 taken already, -1 error.
    virtual int claim(const HistoryClaim& claim) = 0;
    //! A claimed content was marked (by this station; type and name are
    //! those of the entity that marked it).
    virtual bool confirm(const HistoryClaim& claim) = 0;
    //! A content marked without a claim (no duplicate check, or a repeat
    //! allowed): recorded once, a repeat counted on its row.
    virtual bool record(const HistoryClaim& claim) = 0;

    //! Draws `count` values of the counter (one per part) in one atomic
    //! statement; *first is the first of them, the others follow by step.
    //! A counter that reaches its end starts again at start when the rule
    //! resets, else the values drawn lie past the end (the caller refuses).
    virtual bool drawCounter(const HistoryCounterRule& rule, int count, qint64* first) = 0;
    //! The value the counter gives next; *exists false when nothing drew
    //! from it yet.
    virtual bool counterNext(const QString& name, qint64* next, bool* exists) = 0;
    //! Every counter of the history with the value it gives next.
    virtual bool counters(QList<QPair<QString, qint64>>* values) = 0;
    //! Claimed contents whose mark was never reported, oldest first.
    virtual bool claimedNotMarked(QList<HistoryStoreRow>* rows) = 0;

    //! The draws and claims of one plate, where the store has them (the
    //! server): a draw is kept at once together with a row of the draw, the
    //! claims are one transaction that also removes the plate's draw rows. A
    //! station that dies half-way, or a server that goes, leaves a value
    //! drawn and never claimed as its draw row (listed), never unlisted, and
    //! the counter is locked for one statement only. Nothing for a file.
    virtual bool beginPlate() { return true; }
    //! Commits (keep) or takes back the plate's draws and claims.
    virtual bool endPlate(bool keep) { (void)keep; return true; }
    //! Draws of the open plate kept by the store but not yet covered by a
    //! claim ("counter 'line' value 17"): gaps if the plate goes no further.
    virtual QStringList openDraws() const { return {}; }

    //! The history `history` (a document's history file name) on the server
    //! at url; null with *error when it cannot be reached or set up.
    static std::unique_ptr<HistoryStore> openServer(const QString& url, const QString& history, QString* error);
    //! A history file (created with the markLog schema when missing).
    static std::unique_ptr<HistoryStore> openFile(const QString& path, QString* error);
};

} // namespace Print
