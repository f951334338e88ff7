#include "print/history/HistoryStorePg.h"

#include "print/history/HistoryServer.h"

#include "core/ConsoleSingleton.h"

#include <libpq-fe.h>

#include <vector>

namespace Print {

struct HistoryStorePg::Result
{
    explicit Result(PGresult* r) : res(r) {}
    ~Result() { PQclear(res); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    int rows() const { return PQntuples(res); }
    QString text(int row, int col) const { return QString::fromUtf8(PQgetvalue(res, row, col)); }
    qint64 number(int row, int col) const { return QByteArray(PQgetvalue(res, row, col)).toLongLong(); }
    bool isNull(int row, int col) const { return PQgetisnull(res, row, col) != 0; }
    PGresult* res;
};

namespace {

const char* const kRowColumns =
    "id, type, name, content, station, state, to_char(claimed_at, 'YYYY/MM/DD'), to_char(claimed_at, 'HH24:MI:SS')";

//! libpq's message on one line.
QString oneLine(const char* message)
{
    return QString::fromUtf8(message).simplified();
}

//! A text that goes to a NOT NULL column ("" for a null string).
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

//! An array of draw ids as a bound parameter ("{4,9}").
QString drawIds(const QList<HistoryDrawRow>& draws)
{
    QStringList numbers;
    for (const HistoryDrawRow& d : draws)
        numbers.append(QString::number(d.id));
    return QLatin1Char('{') + numbers.join(QLatin1Char(',')) + QLatin1Char('}');
}

HistoryStoreRow rowAt(const PGresult* res, int r)
{
    auto text = [&](int c) { return QString::fromUtf8(PQgetvalue(res, r, c)); };
    HistoryStoreRow row;
    row.id = QByteArray(PQgetvalue(res, r, 0)).toLongLong();
    row.type = text(1);
    row.name = text(2);
    row.content = text(3);
    row.station = text(4);
    row.state = text(5);
    row.date = text(6);
    row.time = text(7);
    return row;
}

} // namespace

QStringList HistoryStorePg::schemaStatements()
{
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS mark_log (id bigserial PRIMARY KEY, history text NOT NULL, "
                           "type text NOT NULL DEFAULT '', name text NOT NULL DEFAULT '', content text NOT NULL, "
                           "station text NOT NULL, state text NOT NULL DEFAULT 'claimed' "
                           "CHECK (state IN ('claimed', 'marked')), claimed_at timestamptz NOT NULL DEFAULT now(), "
                           "marked_at timestamptz, repeats integer NOT NULL DEFAULT 0)"),
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS mark_log_content ON mark_log (history, content)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS mark_log_claimed ON mark_log (history, id) WHERE state = 'claimed'"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS mark_counter (history text NOT NULL, name text NOT NULL, "
                           "next_value bigint NOT NULL, PRIMARY KEY (history, name))"),
            QStringLiteral("CREATE TABLE IF NOT EXISTS mark_draw (id bigserial PRIMARY KEY, history text NOT NULL, "
                           "counter text NOT NULL, first_value bigint NOT NULL, step bigint NOT NULL, "
                           "parts integer NOT NULL, station text NOT NULL, drawn_at timestamptz NOT NULL DEFAULT now())")};
}

HistoryStorePg::HistoryStorePg(const QString& url, const QString& history)
    : m_url(url)
    , m_history(history)
    , m_station(HistoryServer::stationName())
{
    const QString fault = HistoryServer::urlFault(url);
    if (!fault.isEmpty()) {
        m_error = fault;
        return;
    }
    m_conn = PQconnectdb(HistoryServer::connectionString(url).toUtf8().constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        m_error = QStringLiteral("cannot reach the history server: %1").arg(oneLine(PQerrorMessage(m_conn)));
        PQfinish(m_conn);
        m_conn = nullptr;
        return;
    }
    // The server's notices (a shutdown, say) go to the log, not to stderr.
    PQsetNoticeProcessor(m_conn, [](void*, const char* message) {
        Core::ConsoleSingleton::instance()->log("HistoryStorePg:: %s", message);
    }, nullptr);
    const QString timeout = QString::number(HistoryServer::kStatementTimeoutMs);
    // A claim or a draw is kept once its commit returns, also when the server
    // stops at once right after: a server set to synchronous_commit=off
    // would lose the last commits and give their values again.
    if (!run("SELECT set_config('statement_timeout', $1, false), set_config('client_min_messages', 'warning', false), "
             "set_config('synchronous_commit', 'on', false)",
             {timeout})
        || !ensureSchema()) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
}

HistoryStorePg::~HistoryStorePg()
{
    if (m_conn)
        PQfinish(m_conn);
}

QString HistoryStorePg::location() const
{
    return QStringLiteral("history '%1' on %2").arg(m_history, m_url);
}

bool HistoryStorePg::isConnected() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

std::unique_ptr<HistoryStorePg::Result> HistoryStorePg::run(const char* sql, const QStringList& params)
{
    if (!m_conn) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("not connected to the server");
        return nullptr;
    }
    std::vector<QByteArray> bytes;
    std::vector<const char*> values;
    bytes.reserve(size_t(params.size()));
    for (const QString& p : params) {
        bytes.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    PGresult* res = PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString why = oneLine(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
        m_error = PQstatus(m_conn) == CONNECTION_OK
            ? why
            : QStringLiteral("lost the connection to the server: %1").arg(why.isEmpty() ? QStringLiteral("server gone") : why);
        PQclear(res);
        return nullptr;
    }
    return std::make_unique<Result>(res);
}

bool HistoryStorePg::ensureSchema()
{
    // Tables in place: no DDL at all. CREATE INDEX IF NOT EXISTS locks the
    // table even when the index is there, and would wait for every open
    // plate of the line (ours too, when a listener asks during a check).
    const auto present = run("SELECT to_regclass('mark_log') IS NOT NULL AND to_regclass('mark_log_content') IS NOT NULL "
                             "AND to_regclass('mark_log_claimed') IS NOT NULL AND to_regclass('mark_counter') IS NOT NULL "
                             "AND to_regclass('mark_draw') IS NOT NULL",
                             {});
    if (!present)
        return false;
    if (present->rows() == 1 && present->text(0, 0) == QLatin1String("t"))
        return true;
    // One transaction under a lock of our own: stations that start together
    // would otherwise race on CREATE ... IF NOT EXISTS.
    if (!run("BEGIN", {}))
        return false;
    bool ok = bool(run("SELECT pg_advisory_xact_lock(7170650001)", {}));
    for (const QString& statement : schemaStatements()) {
        if (!ok)
            break;
        ok = bool(run(statement.toUtf8().constData(), {}));
    }
    if (!ok) {
        const QString error = m_error;
        run("ROLLBACK", {});
        m_error = error;
        return false;
    }
    return bool(run("COMMIT", {}));
}

int HistoryStorePg::contentTaken(const QString& content)
{
    const auto r = run("SELECT 1 FROM mark_log WHERE history = $1 AND content = $2", {m_history, content});
    if (!r)
        return -1;
    return r->rows() > 0 ? 1 : 0;
}

int HistoryStorePg::claim(const HistoryClaim& claim)
{
    // A plate's claims are one transaction, opened by the first of them
    // (after the plate's draws, which lock their counter one statement only).
    if (m_plate && !m_inTransaction) {
        if (!run("BEGIN", {}))
            return -1;
        m_inTransaction = true;
    }
    // The unique index decides: of two stations inserting one content, one
    // gets the row back, the other nothing. The same statement removes the
    // rows of the plate's draws: inside the plate's transaction they go with
    // its claims, or stay with them taken back. Taken or not, the content is
    // on the server, so the draw leaves no unlisted value.
    const QStringList params{m_history, text(claim.type), text(claim.name), text(claim.content), m_station, drawIds(m_draws)};
    const auto r = m_draws.isEmpty()
        ? run("INSERT INTO mark_log (history, type, name, content, station) VALUES ($1, $2, $3, $4, $5) "
              "ON CONFLICT (history, content) DO NOTHING RETURNING id",
              params.mid(0, 5))
        : run("WITH settled AS (DELETE FROM mark_draw WHERE id = ANY($6::bigint[])) "
              "INSERT INTO mark_log (history, type, name, content, station) VALUES ($1, $2, $3, $4, $5) "
              "ON CONFLICT (history, content) DO NOTHING RETURNING id",
              params);
    if (!r)
        return -1;
    if (m_inTransaction)
        m_settled += m_draws;
    else
        m_keptDraws.clear();
    m_draws.clear();
    return r->rows() > 0 ? 1 : 0;
}

bool HistoryStorePg::confirm(const HistoryClaim& claim)
{
    return bool(run("UPDATE mark_log SET state = 'marked', marked_at = now(), type = $4, name = $5 "
                    "WHERE history = $1 AND content = $2 AND station = $3 AND state = 'claimed'",
                    {m_history, text(claim.content), m_station, text(claim.type), text(claim.name)}));
}

bool HistoryStorePg::record(const HistoryClaim& claim)
{
    return bool(run("INSERT INTO mark_log (history, type, name, content, station, state, marked_at) "
                    "VALUES ($1, $2, $3, $4, $5, 'marked', now()) "
                    "ON CONFLICT (history, content) DO UPDATE SET repeats = mark_log.repeats + 1",
                    {m_history, text(claim.type), text(claim.name), text(claim.content), m_station}));
}

bool HistoryStorePg::reopenSettled()
{
    // Drawn again after a skip: the claims so far did not cover every value
    // of the earlier draws (the parts after the skipped one were never
    // claimed), so their rows come back with the plate's commit.
    for (const HistoryDrawRow& d : qAsConst(m_settled)) {
        if (!run("INSERT INTO mark_draw (history, counter, first_value, step, parts, station) "
                 "VALUES ($1, $2, $3::bigint, $4::bigint, $5::integer, $6)",
                 {m_history, d.counter, QString::number(d.first), QString::number(d.step), QString::number(d.parts),
                  m_station}))
            return false;
    }
    m_settled.clear();
    return true;
}

bool HistoryStorePg::drawCounter(const HistoryCounterRule& rule, int count, qint64* first)
{
    if (m_inTransaction && !reopenSettled())
        return false;
    // One statement, committed by itself (outside the plate's claims), so the
    // counter's row is locked for this statement only: the first draw makes
    // the row at start; later ones move it on by count steps, from start
    // again when a resetting counter would pass its end. The same statement
    // records the draw, so that a value drawn is a row from the moment its
    // draw is kept: the draw's row until a claim covers it.
    const auto r = run(
        "WITH v AS (INSERT INTO mark_counter AS c (history, name, next_value) "
        "VALUES ($1, $2, $3::bigint + $5::bigint * $4::bigint) "
        "ON CONFLICT (history, name) DO UPDATE SET next_value = "
        "(CASE WHEN $6::boolean AND $7::boolean "
        "AND sign($4::bigint) * (c.next_value + ($5::bigint - 1) * $4::bigint - $8::bigint) > 0 "
        "THEN $3::bigint ELSE c.next_value END) + $5::bigint * $4::bigint "
        "RETURNING next_value - $5::bigint * $4::bigint AS first_value) "
        "INSERT INTO mark_draw (history, counter, first_value, step, parts, station) "
        "SELECT $1, $2, v.first_value, $4::bigint, $5::integer, $9 FROM v RETURNING id, first_value",
        {m_history, rule.name, QString::number(rule.start), QString::number(rule.step), QString::number(count),
         rule.hasEnd ? QStringLiteral("true") : QStringLiteral("false"),
         rule.resetAtEnd ? QStringLiteral("true") : QStringLiteral("false"), QString::number(rule.end), m_station});
    if (!r || r->rows() != 1)
        return false;
    *first = r->number(0, 1);
    // Values past the end of a counter that does not start again are no
    // serial's: the run refuses them, and they are no gap to list.
    const qint64 last = *first + qint64(count - 1) * rule.step;
    if (rule.hasEnd && !rule.resetAtEnd && (rule.step > 0 ? last > rule.end : last < rule.end)) {
        run("DELETE FROM mark_draw WHERE id = $1::bigint", {r->text(0, 0)});
        return true;
    }
    HistoryDrawRow drawn;
    drawn.id = r->number(0, 0);
    drawn.counter = rule.name;
    drawn.first = *first;
    drawn.step = rule.step;
    drawn.parts = count;
    m_draws.append(drawn);
    if (!m_inTransaction)
        m_keptDraws.append(drawText(rule.name, *first, rule.step, count));
    return true;
}

bool HistoryStorePg::counterNext(const QString& name, qint64* next, bool* exists)
{
    const auto r = run("SELECT next_value FROM mark_counter WHERE history = $1 AND name = $2", {m_history, name});
    if (!r)
        return false;
    *exists = r->rows() > 0;
    if (*exists)
        *next = r->number(0, 0);
    return true;
}

bool HistoryStorePg::counters(QList<QPair<QString, qint64>>* values)
{
    const auto r = run("SELECT name, next_value FROM mark_counter WHERE history = $1 ORDER BY name", {m_history});
    if (!r)
        return false;
    for (int i = 0; i < r->rows(); ++i)
        values->append(qMakePair(r->text(i, 0), r->number(i, 1)));
    return true;
}

bool HistoryStorePg::claimedNotMarked(QList<HistoryStoreRow>* rows)
{
    const QByteArray sql = QByteArray("SELECT ") + kRowColumns
        + " FROM mark_log WHERE history = $1 AND state = 'claimed' ORDER BY id";
    const auto r = run(sql.constData(), {m_history});
    if (!r)
        return false;
    for (int i = 0; i < r->rows(); ++i)
        rows->append(rowAt(r->res, i));
    return true;
}

bool HistoryStorePg::beginPlate()
{
    m_plate = true;
    m_inTransaction = false;
    m_draws.clear();
    m_settled.clear();
    m_keptDraws.clear();
    if (isConnected())
        return true;
    if (m_error.isEmpty())
        m_error = QStringLiteral("not connected to the server");
    return false;
}

bool HistoryStorePg::settleDraws()
{
    if (m_draws.isEmpty())
        return true;
    if (!run("DELETE FROM mark_draw WHERE id = ANY($1::bigint[])", {drawIds(m_draws)}))
        return false;
    m_draws.clear();
    return true;
}

bool HistoryStorePg::endPlate(bool keep)
{
    const bool open = m_inTransaction;
    m_plate = false;
    m_inTransaction = false;
    m_settled.clear();
    if (!keep) {
        // The claims go back; draws kept already stay, listed as gaps.
        m_draws.clear();
        if (!open)
            return true;
        const QString error = m_error;
        const bool done = bool(run("ROLLBACK", {}));
        m_error = error;
        return done;
    }
    // Draws that no claim covered (a plate without a duplicate check, or a
    // draw again after a skip) go with the plate's commit.
    const bool kept = settleDraws() && (!open || run("COMMIT", {}));
    if (!kept && open) {
        const QString error = m_error;
        run("ROLLBACK", {});
        m_error = error;
    }
    m_draws.clear();
    if (kept)
        m_keptDraws.clear();
    return kept;
}

bool HistoryStorePg::drawsNotClaimed(QList<HistoryDrawRow>* rows)
{
    const auto r = run("SELECT id, counter, first_value, step, parts, station, to_char(drawn_at, 'YYYY/MM/DD'), "
                       "to_char(drawn_at, 'HH24:MI:SS') FROM mark_draw WHERE history = $1 ORDER BY id",
                       {m_history});
    if (!r)
        return false;
    for (int i = 0; i < r->rows(); ++i) {
        HistoryDrawRow row;
        row.id = r->number(i, 0);
        row.counter = r->text(i, 1);
        row.first = r->number(i, 2);
        row.step = r->number(i, 3);
        row.parts = int(r->number(i, 4));
        row.station = r->text(i, 5);
        row.date = r->text(i, 6);
        row.time = r->text(i, 7);
        rows->append(row);
    }
    return true;
}

QString HistoryStorePg::drawText(const QString& counter, qint64 first, qint64 step, int parts)
{
    if (parts <= 1)
        return QStringLiteral("counter '%1' value %2").arg(counter).arg(first);
    return QStringLiteral("counter '%1' values %2 to %3").arg(counter).arg(first).arg(first + qint64(parts - 1) * step);
}

qint64 HistoryStorePg::rowCount(qint64* claimed)
{
    const auto r = run("SELECT count(*), count(*) FILTER (WHERE state = 'claimed') FROM mark_log WHERE history = $1",
                       {m_history});
    if (!r || r->rows() != 1)
        return -1;
    if (claimed)
        *claimed = r->number(0, 1);
    return r->number(0, 0);
}

bool HistoryStorePg::find(const QString& content, QList<HistoryStoreRow>* rows)
{
    const QByteArray sql = QByteArray("SELECT ") + kRowColumns
        + " FROM mark_log WHERE history = $1 AND content = $2 ORDER BY id";
    const auto r = run(sql.constData(), {m_history, content});
    if (!r)
        return false;
    for (int i = 0; i < r->rows(); ++i)
        rows->append(rowAt(r->res, i));
    return true;
}

bool HistoryStorePg::rowsAfter(qint64 after, int limit, QList<HistoryStoreRow>* rows)
{
    const QByteArray sql = QByteArray("SELECT ") + kRowColumns
        + " FROM mark_log WHERE history = $1 AND id > $2::bigint ORDER BY id LIMIT $3::integer";
    const auto r = run(sql.constData(), {m_history, QString::number(after), QString::number(limit)});
    if (!r)
        return false;
    for (int i = 0; i < r->rows(); ++i)
        rows->append(rowAt(r->res, i));
    return true;
}

bool HistoryStorePg::check(QStringList* findings)
{
    const auto index = run("SELECT indexdef FROM pg_indexes WHERE tablename = 'mark_log' AND indexname = 'mark_log_content'",
                           {});
    if (!index)
        return false;
    if (index->rows() == 0 || !index->text(0, 0).contains(QLatin1String("UNIQUE")))
        findings->append(QStringLiteral("the unique index mark_log_content on (history, content) is missing"));
    const auto twice = run("SELECT content, count(*) FROM mark_log WHERE history = $1 GROUP BY content "
                           "HAVING count(*) > 1 ORDER BY content LIMIT 20",
                           {m_history});
    if (!twice)
        return false;
    for (int i = 0; i < twice->rows(); ++i)
        findings->append(QStringLiteral("'%1' is recorded %2 times").arg(twice->text(i, 0)).arg(twice->number(i, 1)));
    return true;
}

bool HistoryStorePg::push(const QList<HistoryStoreRow>& rows, int* added, QStringList* present)
{
    *added = 0;
    if (!run("BEGIN", {}))
        return false;
    for (const HistoryStoreRow& row : rows) {
        // The station's own rows keep their station name and local time.
        const QString when = row.date.isEmpty() ? QString() : row.date + QLatin1Char(' ') + row.time;
        const auto r = run("INSERT INTO mark_log (history, type, name, content, station, state, claimed_at, marked_at) "
                           "VALUES ($1, $2, $3, $4, $5, 'marked', COALESCE(to_timestamp($6, 'YYYY/MM/DD HH24:MI:SS'), now()), "
                           "COALESCE(to_timestamp($6, 'YYYY/MM/DD HH24:MI:SS'), now())) "
                           "ON CONFLICT (history, content) DO NOTHING RETURNING id",
                           {m_history, text(row.type), text(row.name), text(row.content), m_station, when});
        if (!r) {
            const QString error = m_error;
            run("ROLLBACK", {});
            m_error = error;
            *added = 0;
            return false;
        }
        if (r->rows() > 0)
            ++*added;
        else
            present->append(row.content);
    }
    return bool(run("COMMIT", {}));
}

std::unique_ptr<HistoryStore> HistoryStore::openServer(const QString& url, const QString& history, QString* error)
{
    auto store = std::make_unique<HistoryStorePg>(url, history);
    if (!store->isConnected()) {
        if (error)
            *error = store->errorText();
        return nullptr;
    }
    return store;
}

} // namespace Print
