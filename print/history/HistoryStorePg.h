#pragma once
// The history store on a PostgreSQL server (libpq). Tables, made when
// missing (under an advisory lock, so stations starting together do not
// race):
//   mark_log (id, history, type, name, content, station, state, claimed_at,
//             marked_at, repeats), unique on (history, content)
//   mark_counter (history, name, next_value), key (history, name)
//   mark_draw (id, history, counter, first_value, step, parts, station,
//              drawn_at): draws whose values no claim covers yet
// in the first schema of the user's search path (docs/history-server.md).
// Every value goes to the server as a bound parameter.

#include "print/history/HistoryStore.h"

#include <QStringList>

typedef struct pg_conn PGconn;

namespace Print {

//! A draw of a counter whose values no claim covers (a gap of the serials).
struct HistoryDrawRow
{
    qint64 id = 0;
    QString counter;
    qint64 first = 0;
    qint64 step = 1;
    int parts = 1;
    QString station;
    QString date; //!< yyyy/MM/dd of the draw, on the server's clock
    QString time; //!< HH:mm:ss
};

class VXPRINT_EXPORT HistoryStorePg : public HistoryStore
{
public:
    //! Connects; check isConnected() and errorText().
    HistoryStorePg(const QString& url, const QString& history);
    ~HistoryStorePg() override;
    HistoryStorePg(const HistoryStorePg&) = delete;
    HistoryStorePg& operator=(const HistoryStorePg&) = delete;

    QString errorText() const override { return m_error; }
    QString location() const override;
    bool isConnected() const override;
    int contentTaken(const QString& content) override;
    int claim(const HistoryClaim& claim) override;
    bool confirm(const HistoryClaim& claim) override;
    bool record(const HistoryClaim& claim) override;
    bool drawCounter(const HistoryCounterRule& rule, int count, qint64* first) override;
    bool counterNext(const QString& name, qint64* next, bool* exists) override;
    bool counters(QList<QPair<QString, qint64>>* values) override;
    bool claimedNotMarked(QList<HistoryStoreRow>* rows) override;
    bool beginPlate() override;
    bool endPlate(bool keep) override;
    QStringList openDraws() const override { return m_keptDraws; }

    QString history() const { return m_history; }
    //! Rows of the history, of them claimed and not marked; -1 on error.
    qint64 rowCount(qint64* claimed = nullptr);
    //! Rows whose content equals the text, oldest first.
    bool find(const QString& content, QList<HistoryStoreRow>* rows);
    //! Up to `limit` rows after id `after`, by id.
    bool rowsAfter(qint64 after, int limit, QList<HistoryStoreRow>* rows);
    //! Draws whose values no claim covers, oldest first.
    bool drawsNotClaimed(QList<HistoryDrawRow>* rows);
    //! Rows claimed twice or more for one content, and rows without a content
    //! (none when the unique index holds): the findings, empty when sound.
    bool check(QStringList* findings);
    //! Copies marked rows into the history (one transaction): a content the
    //! history holds already is counted in *present, never added twice.
    bool push(const QList<HistoryStoreRow>& rows, int* added, QStringList* present);

    //! "counter 'line' value 5", "counter 'line' values 5 to 7".
    static QString drawText(const QString& counter, qint64 first, qint64 step, int parts);

    //! The statements that make the tables, in order.
    static QStringList schemaStatements();

private:
    bool ensureSchema();
    //! Runs a statement with bound text parameters (null QString: SQL NULL).
    //! The result (owned by the caller) or null after setting m_error.
    struct Result;
    std::unique_ptr<Result> run(const char* sql, const QStringList& params);
    //! Removes the rows of the plate's draws (covered by its claims).
    bool settleDraws();
    //! A skip leaves the values drawn before it: their rows come back.
    bool reopenSettled();

    QString m_url;
    QString m_history;
    QString m_station;
    QString m_error;
    PGconn* m_conn = nullptr;
    bool m_plate = false;        //!< between beginPlate and endPlate
    bool m_inTransaction = false; //!< the plate's claims are open on the server
    QList<HistoryDrawRow> m_draws;   //!< rows of the plate's draws still to remove
    QList<HistoryDrawRow> m_settled; //!< removed by the plate's open claims
    QStringList m_keptDraws;     //!< those kept already, as openDraws() names them
};

} // namespace Print
